#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace network {

// An X.509 certificate as the device keeps it.
struct Certificate {
  std::string subject;      // one line, such as "CN = Brenvik Test Root"
  std::string fingerprint;  // SHA-256 of the DER bytes, lower-case hex
  std::string pem;          // the certificate alone, PEM-encoded
};

// Every certificate of a PEM text, in order. Other PEM blocks (a private key, say) and text
// around the blocks are passed over. An error (kNotACertificate, with OpenSSL's reason) when the
// text holds no certificate or a certificate block that does not decode.
foundation::Result<std::vector<Certificate>> readPEMCertificates(std::string_view pem);

}  // namespace network
