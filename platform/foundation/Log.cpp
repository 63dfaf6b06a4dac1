/*
 * Sends each line to the sink or standard error, then to the live taps. The mutex stays held
 * during those calls, so a sink or tap that logged would lock it twice.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace foundation {
namespace {

std::mutex logMutex;
LogSink logSink;                     // guarded by logMutex
std::vector<const LogSink*> logTaps;  // guarded by logMutex

}  // namespace

void logLine(std::string_view line) {
  std::lock_guard lock(logMutex);
  if (logSink) {
    logSink(line);
  } else {
    // Joined first so that one write carries the text and its newline.
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  for (const LogSink* tap : logTaps) (*tap)(line);
}

ScopedLogTap::ScopedLogTap(LogSink seen) : seen_(std::move(seen)) {
  std::lock_guard lock(logMutex);
  logTaps.push_back(&seen_);
}

ScopedLogTap::~ScopedLogTap() {
  // Waits for a line under way, since logLine may be calling seen_.
  std::lock_guard lock(logMutex);
  std::erase(logTaps, &seen_);
}

void setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex);
  logSink = std::move(sink);
}

}  // namespace foundation
