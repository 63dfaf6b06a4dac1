#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace foundation {
namespace {

std::mutex logMutex;
LogSink logSink;  // guarded by logMutex

}  // namespace

void logLine(std::string_view line) {
  std::lock_guard lock(logMutex);
  if (logSink) return logSink(line);
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex);
  logSink = std::move(sink);
}

}  // namespace foundation
