#pragma once

#include <string>

namespace device {
class Device;
}

namespace olanalytics {

// What the analytics store "ua.db" on a device holds, read-only and without the app: a count line,
// then each session (id, start and end in milliseconds since 1970, "open" while it runs, and its
// version) with its manual and automatic page lists, each event (session, kind, content) and each
// error. Encrypted columns are decrypted with the device's store key ("olDBKey" of its standard
// defaults); without one they show as "(no key)". A row that cannot be read is named on a line of
// its own; a store that is no regular file (a FIFO would hold the open for ever) or is damaged is
// named unreadable at once, with why. The device tool gives it to the device as its `analytics`
// report.
std::string analyticsInventory(const device::Device& device);

}  // namespace olanalytics
