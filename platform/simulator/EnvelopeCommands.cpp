// The client library's waiting envelopes, as a developer would list them from a desk.

#include "platform/device/Device.h"
#include "platform/simulator/EnvelopeReport.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/simulator/internal/ReportHook.h"

namespace simulator {
namespace {

// Both envelope commands print what the report function set through setEnvelopeReport returns, and
// differ only in the show flag they pass to it. The hook that holds the function is a local
// static, built on first use, so it is ready even for a caller that runs during static
// initialisation.
internal::ReportHook<EnvelopeReport>& envelopeReport() {
  static internal::ReportHook<EnvelopeReport> hook;
  return hook;
}

std::string runEnvelopes(bool show) {
  // The function tested is the one called, even if another is set in between.
  EnvelopeReport report = envelopeReport().get();
  if (!report) throw CommandError("envelopes needs the client library, which this program does not have");
  return report(device::Device::current(), show);
}

}  // namespace

void setEnvelopeReport(EnvelopeReport report) { envelopeReport().set(std::move(report)); }

namespace internal {

CommandGroup envelopeCommands() {
  return {{"envelopes",
           {.usage = {{"envelopes", "the client library's waiting envelope files and cached rows"}},
            .run = [](const Words&, const auto&) { return runEnvelopes(false); }}},
          {"envelopes show",
           {.usage = {{"envelopes show", "the same, each envelope decoded"}},
            .run = [](const Words&, const auto&) { return runEnvelopes(true); }}}};
}

}  // namespace internal
}  // namespace simulator
