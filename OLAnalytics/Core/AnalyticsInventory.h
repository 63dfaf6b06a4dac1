#pragma once

#include <string>

namespace device {
class Device;
}

namespace olanalytics {

// What the analytics store "ua.db" on a device holds, as the app's next launch will read it, read
// from a copy so that the store itself is left as it is: a count line, then each session (id,
// start and end in milliseconds since 1970, "open" while it runs, and its version) with its manual
// and automatic page lists, each event (session, kind, content) and each error. Encrypted columns
// are decrypted with the device's store key ("olDBKey" of its standard defaults); without one they
// show as "(no key)". A row the app's reports leave out and remove is named on a line of its own,
// then what the app's next launch mends in the file, a line each (a write left in the journal
// rolled back, a table or columns an older file lacks added). A store the app replaces (damaged,
// of another shape, or a link, FIFO or folder, which is named at once) is named damaged, and one
// that cannot be read unreadable, with why. The device tool gives it to the device as its
// `analytics` report.
std::string analyticsInventory(const device::Device& device);

}  // namespace olanalytics
