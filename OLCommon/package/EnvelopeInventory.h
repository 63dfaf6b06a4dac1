#pragma once

#include <string>

namespace device {
class Device;
}

namespace olcommon {

// The envelope files waiting on a device (the library's directory, its subfolders, "olstateless"
// and the endpoint folders of "stateless"), one line each: the path under the data root, the
// size, and the type, version and time that the name carries; then the number of rows in
// "uc.db". With `show`, each file also opened (OLEnvelopeReader.h): its fields, "checksum ok" or
// "checksum BAD", and the body's JSON text. Reads only; needs no running library. The device tool
// and the app give it to the device as its `envelopes` report.
std::string envelopeInventory(const device::Device& device, bool show);

}  // namespace olcommon
