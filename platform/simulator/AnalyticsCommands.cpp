// The app's analytics store, as a developer would read it from a desk.

#include "platform/device/Device.h"
#include "platform/simulator/AnalyticsReport.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/simulator/internal/ReportHook.h"

namespace simulator {
namespace {

// The static is built on the first call, so the hook is ready even when a report is set during
// another file's static initialization.
internal::ReportHook<AnalyticsReport>& analyticsReport() {
  static internal::ReportHook<AnalyticsReport> hook;
  return hook;
}

}  // namespace

void setAnalyticsReport(AnalyticsReport report) { analyticsReport().set(std::move(report)); }

namespace internal {

// Builds a group with the single command "analytics", which ignores its words and reads the
// current device.
CommandGroup analyticsCommands() {
  return {{"analytics",
           {.usage = {{"analytics", "the sessions, events and errors of the analytics store"}},
            .run = [](const Words&, const auto&) {
             // Tested before the call, since calling an empty std::function would throw
             // std::bad_function_call instead of a CommandError that the action loop reports.
             AnalyticsReport report = analyticsReport().get();
             if (!report) throw CommandError("analytics needs the analytics library, which this program does not have");
             return report(device::Device::current());
           }}}};
}

}  // namespace internal
}  // namespace simulator
