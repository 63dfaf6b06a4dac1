#pragma once

#include <functional>
#include <string>

namespace device {
class Device;
}

namespace simulator {

// What the `analytics` command prints: the sessions, events and errors the app's analytics store
// holds on the device, read without launching the app. The analytics library knows its store, so
// it gives the device this report when it is linked (the device tool does); without one the
// command fails.
using AnalyticsReport = std::function<std::string(const device::Device& device)>;

// Any thread.
void setAnalyticsReport(AnalyticsReport report);

}  // namespace simulator
