#pragma once

#include <functional>
#include <string>

namespace device {
class Device;
}

namespace simulator {

// What the `envelopes` command prints: the client library's waiting envelope files on the device
// and, with `show`, each one decoded. The library knows its own files, so it gives the device this
// report when it is linked (the device tool and the app do); without one the command fails.
using EnvelopeReport = std::function<std::string(const device::Device& device, bool show)>;

// Any thread.
void setEnvelopeReport(EnvelopeReport report);

}  // namespace simulator
