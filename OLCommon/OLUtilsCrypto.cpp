// Digests, AES-128-CBC and deflate: OpenSSL's libcrypto and zlib.

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "OLCommon/OLUtils.h"

namespace olcommon {
namespace {

// Computes MD5 digests, runs AES-128-CBC in either direction and compresses with zlib. Both AES
// entry points lead to aes128, which owns the cipher context for one call and reports failure as
// an empty optional. Compression borrows a stream that belongs to the calling thread, fills one
// buffer sized in advance and trims it at the end. The borrowed stream stays with its thread and
// is valid for one compression at a time.
constexpr std::size_t kAESKeyBytes = 16;
constexpr std::size_t kAESBlockBytes = 16;
constexpr unsigned char kInitialisationVector[kAESBlockBytes] = {0x3e, 0x71, 0xc2, 0x09, 0x5a, 0xd4, 0x18, 0x66,
                                                                 0xb0, 0x2f, 0x9c, 0x47, 0xe5, 0x13, 0x8a, 0x6d};

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// EVP_md5 writes 16 bytes, which is exactly the size of the array.
std::array<std::uint8_t, 16> digest(std::string_view bytes) {
  std::array<std::uint8_t, 16> result{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), result.data(), &length, EVP_md5(), nullptr);
  return result;
}

enum class Direction { encrypt, decrypt };

// Returns nothing for a key that isn't 16 bytes, for input too long for OpenSSL's int lengths, and
// for a failure of OpenSSL itself. On decryption that includes a length that isn't a multiple of
// 16 and bad padding.
std::optional<std::string> aes128(Direction direction, std::string_view data, std::string_view key) {
  if (key.size() != kAESKeyBytes || data.size() > INT_MAX - kAESBlockBytes) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  const int encrypting = direction == Direction::encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytesOf(key), kInitialisationVector, encrypting) != 1) {
    return std::nullopt;
  }
  // One spare block leaves room for the padding: 21 bytes of plain text need 32, and the buffer
  // has 37.
  std::string out(data.size() + kAESBlockBytes, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int finalWritten = 0;
  // The final step writes the last block, so it must start right after the bytes that the update
  // wrote.
  if (EVP_CipherUpdate(context.get(), buffer, &written, bytesOf(data), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), buffer + written, &finalWritten) != 1) {
    return std::nullopt;
  }
  // Drops the unused tail; after decryption this also leaves the padding out.
  out.resize(static_cast<std::size_t>(written + finalWritten));
  return out;
}

// A deflate stream per thread, reset for each use: setting one up allocates about a quarter of a
// megabyte, which costs more than deflating a report body.
class DeflateStream {
 public:
  DeflateStream() = default;
  // A copy would share zlib's internal state, and both destructors would free it.
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  ~DeflateStream() {
    if (level_) deflateEnd(&stream_);
  }

  // The calling thread's stream, ready to compress at `level`; null for a level zlib refuses.
  static z_stream* forThisThread(int level) {
    thread_local DeflateStream kept;
    return kept.readyFor(level);
  }

 private:
  z_stream* readyFor(int level) {
    // A reset keeps the allocated memory but also the old level, so it serves only an equal level.
    // If it fails, the stream is set up again below.
    if (level_ == level && deflateReset(&stream_) == Z_OK) return &stream_;
    if (level_) deflateEnd(&stream_);
    // level_ has a value only while stream_ is initialised. Clearing it first means that a refused
    // level, such as 42, leaves nothing for the destructor to end.
    level_.reset();
    // deflateInit reads the allocator fields, and null there selects zlib's own allocator.
    stream_ = z_stream{};
    if (deflateInit(&stream_, level) != Z_OK) return nullptr;
    level_ = level;
    return &stream_;
  }

  z_stream stream_{};
  std::optional<int> level_;
};

}  // namespace

// Upper-case hex, and empty text for empty input; the two byte-returning forms below do digest
// empty input.
std::string OLUtils::md5(std::string_view text) {
  if (text.empty()) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t byte : digest(text)) {
    // High half first: 0x90 gives '9', then '0'.
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

std::string OLUtils::md5DataWithData(std::string_view bytes) {
  std::array<std::uint8_t, 16> result = digest(bytes);
  // Built from a range because the digest may contain zero bytes.
  return std::string(result.begin(), result.end());
}

std::array<std::uint8_t, 16> OLUtils::md5BytesWithString(std::string_view text) { return digest(text); }

std::optional<std::string> OLUtils::AES128EncryptData(std::string_view data, std::string_view key) {
  return aes128(Direction::encrypt, data, key);
}

std::optional<std::string> OLUtils::AES128DecryptData(std::string_view data, std::string_view key) {
  return aes128(Direction::decrypt, data, key);
}

std::optional<std::string> OLUtils::deflatedData(std::string_view source) {
  return deflatedDataPrefixedWith({}, Z_DEFAULT_COMPRESSION, source);
}

std::optional<std::string> OLUtils::deflatedDataPrefixedWith(std::string_view prefix, int level, std::string_view source) {
  // Keeps the multiplication by 1001 below from overflowing.
  if (source.size() > ULONG_MAX / 1001) return std::nullopt;
  z_stream* stream = DeflateStream::forThisThread(level);
  if (!stream) return std::nullopt;
  // The buffer the stream is written into, never smaller than zlib's bound for the input.
  const uLong capacity = std::max<uLong>(source.size() * 1001 / 1000 + 12, deflateBound(stream, source.size()));
  std::string out(prefix);
  // The stream is written straight behind the prefix, which saves a second copy. For 1000 input
  // bytes the first estimate is 1000 * 1001 / 1000 + 12 = 1013; a larger bound from zlib wins.
  out.resize(prefix.size() + capacity);
  stream->next_in = const_cast<Bytef*>(bytesOf(source));
  stream->next_out = reinterpret_cast<Bytef*>(out.data() + prefix.size());
  std::size_t inputLeft = source.size();
  std::size_t outputLeft = capacity;
  int status = Z_OK;
  do {  // in pieces that zlib's counters hold
    stream->avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
    stream->avail_out = static_cast<uInt>(std::min<std::size_t>(outputLeft, UINT_MAX));
    const uInt givenInput = stream->avail_in;
    const uInt givenOutput = stream->avail_out;
    // Z_FINISH goes only with the piece that holds the rest of the input; finishing earlier would
    // end the stream before the remaining bytes.
    status = deflate(stream, inputLeft == givenInput ? Z_FINISH : Z_NO_FLUSH);
    // deflate lowers the avail counters as it works, so the difference is what this round
    // consumed; next_in and next_out move on by themselves.
    inputLeft -= givenInput - stream->avail_in;
    outputLeft -= givenOutput - stream->avail_out;
  } while (status == Z_OK);
  // Anything but a complete stream is dropped, so callers never get a partial one.
  if (status != Z_STREAM_END) return std::nullopt;
  // total_out counts compressed bytes only, so the prefix is added back.
  out.resize(prefix.size() + stream->total_out);
  return out;
}

}  // namespace olcommon
