#pragma once

#include <optional>
#include <string>
#include <string_view>

// The primitives the collector checks envelopes with, on OpenSSL's libcrypto and zlib directly.
namespace olcommon::testing::internal {

// The 16 MD5 bytes of `bytes`.
std::string md5(std::string_view bytes);
// The bytes of an even number of lower-case hexadecimal digits; nothing for any other text.
std::optional<std::string> bytesOfLowerHex(std::string_view text);

// AES-128-CBC with PKCS#7 padding and the envelopes' fixed initialisation vector; `key` must be 16
// bytes. Nothing when the cipher fails (a wrong length or padding when decrypting).
std::optional<std::string> aesEncrypt(std::string_view plain, std::string_view key);
std::optional<std::string> aesDecrypt(std::string_view cipher, std::string_view key);

// A zlib stream (header and Adler-32 included) of `bytes`, and its inverse. Inflating gives nothing
// for a damaged or truncated stream, bytes after its end, or more than `limit` bytes.
std::string deflate(std::string_view bytes);
std::optional<std::string> inflate(std::string_view stream, std::size_t limit);

}  // namespace olcommon::testing::internal
