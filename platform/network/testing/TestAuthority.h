/*
 * Builds a small certificate chain in memory with OpenSSL: one self-signed root and, on request,
 * server certificates signed by its key. Both kinds go through makeCertificate, which differs only
 * in the names, keys, issuer certificate and extensions it is handed. The root has to exist before
 * issue() runs, since the issuer name and the authority key identifier are read from it. Owning
 * pointers free the keys and certificates, and require() turns a failed check into an exception.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace network::testing {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using X509Certificate = std::unique_ptr<X509, CertificateDeleter>;

// A certificate authority made at test time (an EC P-256 key and a self-signed root valid for a
// day), and the server certificates it issues. Throws std::runtime_error when OpenSSL fails.
//
//   network::testing::TestAuthority authority;
//   auto issued = authority.issue({"api.brenvik.test"});
//   httplib::SSLServer server(issued.certificate.get(), issued.key.get());
//   settings.trust(authority.pem());
class TestAuthority {
 public:
  struct Issued {
    X509Certificate certificate;
    PrivateKey key;
  };

  // Subject and issuer share one name, and one key is both certified and signing, which makes the
  // root self-signed; the null issuer certificate stands for the certificate itself.
  explicit TestAuthority(const std::string& name = "Brenvik Test Root") : key_(newKey()) {
    certificate_ = makeCertificate(name, name, key_.get(), key_.get(), nullptr,
                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                    {NID_subject_key_identifier, "hash"}});
  }

  // The root certificate, PEM-encoded: what a device is told to trust.
  std::string pem() const { return pemOf(certificate_.get()); }

  // A server certificate for the host names (wildcards such as "*.brenvik.test" allowed).
  Issued issue(const std::vector<std::string>& hostNames) const {
    std::string names;
    // {"a.test", "*.b.test"} becomes "DNS:a.test,DNS:*.b.test", the list form OpenSSL parses for
    // alternative names.
    for (const std::string& host : hostNames) names += (names.empty() ? "DNS:" : ",DNS:") + host;
    PrivateKey key = newKey();
    // The new key is the one certified, while the root's key_ signs. The first host name also
    // serves as the common name.
    X509Certificate certificate = makeCertificate(hostNames.empty() ? "server" : hostNames.front(), subjectName(),
                                                  key.get(), key_.get(), certificate_.get(),
                                                  {{NID_basic_constraints, "critical,CA:FALSE"},
                                                   {NID_key_usage, "critical,digitalSignature"},
                                                   {NID_ext_key_usage, "serverAuth"},
                                                   {NID_subject_alt_name, names},
                                                   {NID_authority_key_identifier, "keyid"}});
    return {std::move(certificate), std::move(key)};
  }

 private:
  struct Extension {
    int nid;
    std::string value;
  };

  static void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
  }

  static PrivateKey newKey() {
    PrivateKey key(EVP_EC_gen("P-256"));
    require(key != nullptr, "cannot make a key");
    return key;
  }

  // Reads the name back from the root, so that the issuer written into a server certificate
  // matches the root's subject; a verifier links the two by it.
  std::string subjectName() const {
    char name[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate_.get()), NID_commonName, name, sizeof name);
    return name;
  }

  static X509Certificate makeCertificate(const std::string& subject, const std::string& issuer, EVP_PKEY* key,
                                         EVP_PKEY* signer, X509* issuerCertificate,
                                         const std::vector<Extension>& extensions) {
    X509Certificate certificate(X509_new());
    require(certificate != nullptr, "cannot make a certificate");
    X509* c = certificate.get();
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "no random serial");
    // With the top bit cleared the serial needs no leading zero byte to be encoded as a positive
    // number: 0xF3 becomes 0x73.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c)) != nullptr, "no serial");
    BN_free(number);
    X509_set_version(c, X509_VERSION_3);
    // Starting an hour in the past tolerates a clock that runs slightly behind; the whole validity
    // spans 25 hours.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    // The certificate takes its own reference, so the caller still owns the key. This must precede
    // the extensions, because the "hash" key identifier is computed from the public key.
    X509_set_pubkey(c, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(X509_get_issuer_name(c), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(issuer.c_str()), -1, -1, 0);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The "keyid" extension copies the subject key identifier of the issuer given here, so the
    // root has to carry one. For the root, issuer and subject are the same certificate.
    X509V3_set_ctx(&context, issuerCertificate ? issuerCertificate : c, c, nullptr, nullptr, 0);
    for (const Extension& extension : extensions) {
      X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, extension.nid, extension.value.c_str());
      require(made != nullptr && X509_add_ext(c, made, -1) == 1, "cannot add an extension");
      // X509_add_ext stored a copy, so this one is still ours to free.
      X509_EXTENSION_free(made);
    }
    // Signing comes last because the signature covers every field and extension set above.
    require(X509_sign(c, signer, EVP_sha256()) > 0, "cannot sign");
    return certificate;
  }

  static std::string pemOf(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    require(out && PEM_write_bio_X509(out.get(), certificate) == 1, "cannot write PEM");
    char* data = nullptr;
    long length = BIO_get_mem_data(out.get(), &data);
    // The data pointer refers to memory of the BIO, so the text is copied out before the BIO is
    // freed.
    return std::string(data, static_cast<size_t>(length));
  }

  PrivateKey key_;
  X509Certificate certificate_;
};

}  // namespace network::testing
