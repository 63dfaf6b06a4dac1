#include "platform/network/Certificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "platform/network/Route.h"

namespace network {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using BioHandle = std::unique_ptr<BIO, BioDeleter>;
using X509Handle = std::unique_ptr<X509, X509Deleter>;

std::string openSSLReason(unsigned long code) {
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string subjectLine(X509* certificate) {
  BioHandle out(BIO_new(BIO_s_mem()));
  if (!out) return "";
  X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  return bioText(out.get());
}

std::string fingerprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string pemOf(X509* certificate) {
  BioHandle out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) return "";
  return bioText(out.get());
}

foundation::Error notACertificate(std::string cause) {
  return settingsError(kNotACertificate, "not a PEM certificate", std::move(cause));
}

}  // namespace

foundation::Result<std::vector<Certificate>> readPEMCertificates(std::string_view pem) {
  if (pem.size() > INT_MAX) return notACertificate("too large");
  BioHandle in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!in) return notACertificate("cannot read");
  ERR_clear_error();
  std::vector<Certificate> certificates;
  while (X509Handle certificate{PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)}) {
    certificates.push_back({subjectLine(certificate.get()), fingerprint(certificate.get()), pemOf(certificate.get())});
  }
  // Reading stops at the end of the text (no further start line) or at a block that is damaged.
  const unsigned long last = ERR_peek_last_error();
  const bool atEnd =
      last == 0 || (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE);
  ERR_clear_error();
  if (!atEnd) return notACertificate(openSSLReason(last));
  if (certificates.empty()) return notACertificate("no certificate in the text");
  return certificates;
}

}  // namespace network
