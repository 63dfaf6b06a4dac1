/*
 * Provides the byte-level steps for opening and making envelopes in tests: MD5, lower-case hex,
 * AES-128 in CBC mode and zlib streams. Functions that take data from outside return nothing when
 * it does not fit, while md5 and deflate throw, since they fail only when the library does.
 * Encryption and decryption share one helper, so key check, vector and padding agree.
 */
#include "OLCommon/testing/internal/EnvelopeCrypto.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace olcommon::testing::internal {
namespace {

constexpr std::array<unsigned char, 16> kInitialisationVector = {0x3e, 0x71, 0xc2, 0x09, 0x5a, 0xd4, 0x18, 0x66,
                                                                 0xb0, 0x2f, 0x9c, 0x47, 0xe5, 0x13, 0x8a, 0x6d};

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::optional<std::string> aes(std::string_view input, std::string_view key, bool encrypt) {
  // The cipher reads 16 bytes through a bare pointer and cannot see the key's length, so it is
  // checked here.
  if (key.size() != 16) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytesOf(key),
                                    kInitialisationVector.data(), encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. One spare block therefore
  // covers both directions, and the output is cut to size at the end.
  std::string output(input.size() + 16, '\0');
  int written = 0, finished = 0;
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  // When decrypting, the final step checks the padding, so a cut-off text fails here, and a wrong
  // key usually does too.
  if (EVP_CipherUpdate(context.get(), out, &written, bytesOf(input), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out + written, &finished) != 1) {
    return std::nullopt;
  }
  output.resize(static_cast<std::size_t>(written + finished));
  return output;
}

}  // namespace

// Returns the 16 raw bytes of the digest, not hex text.
std::string md5(std::string_view bytes) {
  std::string digest(16, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_md5(),
                 nullptr) != 1) {
    throw std::runtime_error("MD5 failed");
  }
  return digest;
}

// "0a" gives the single byte 10, while "0A" and "0a1" give nothing. Empty text gives empty bytes.
std::optional<std::string> bytesOfLowerHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

std::optional<std::string> aesEncrypt(std::string_view plain, std::string_view key) { return aes(plain, key, true); }

std::optional<std::string> aesDecrypt(std::string_view cipher, std::string_view key) {
  return aes(cipher, key, false);
}

std::string deflate(std::string_view bytes) {
  // The length goes in as the room available and comes out as the bytes written, hence the resize
  // below.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string stream(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(stream.data()), &length, bytesOf(bytes), static_cast<uLong>(bytes.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  stream.resize(length);
  return stream;
}

std::optional<std::string> inflate(std::string_view stream, std::size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  // Releases zlib's state on each return path that follows.
  std::unique_ptr<z_stream, int (*)(z_streamp)> ending(&z, inflateEnd);
  z.next_in = const_cast<Bytef*>(bytesOf(stream));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string plain;
  std::array<char, 16384> chunk;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    status = ::inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return std::nullopt;
    plain.append(chunk.data(), chunk.size() - z.avail_out);
    // Checked after each chunk, so growth stops at most one chunk of 16384 bytes past the limit. A
    // result of exactly the limit is accepted.
    if (plain.size() > limit) return std::nullopt;
    // A full chunk with no input left is no sign of truncation, because zlib may still hold output
    // for the next round.
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) return std::nullopt;  // truncated
  }
  // Bytes after the end of the stream are refused.
  if (z.avail_in != 0) return std::nullopt;
  return plain;
}

}  // namespace olcommon::testing::internal
