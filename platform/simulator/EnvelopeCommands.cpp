// The client library's waiting envelopes, as a developer would list them from a desk.

#include <mutex>

#include "platform/device/Device.h"
#include "platform/simulator/EnvelopeReport.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator {
namespace {

struct Installed {
  std::mutex mutex;
  EnvelopeReport report;  // guarded by mutex
};

Installed& installed() {
  static Installed instance;
  return instance;
}

std::string runEnvelopes(bool show) {
  EnvelopeReport report;
  {
    std::lock_guard lock(installed().mutex);
    report = installed().report;
  }
  if (!report) throw CommandError("envelopes needs the client library, which this program does not have");
  return report(device::Device::current(), show);
}

}  // namespace

void setEnvelopeReport(EnvelopeReport report) {
  std::lock_guard lock(installed().mutex);
  installed().report = std::move(report);
}

namespace internal {

CommandGroup envelopeCommands() {
  return {{"envelopes", {.run = [](const Words&, const auto&) { return runEnvelopes(false); }}},
          {"envelopes show", {.run = [](const Words&, const auto&) { return runEnvelopes(true); }}}};
}

}  // namespace internal
}  // namespace simulator
