/*
 * Builds JSON text in one growing buffer. Values and opening brackets first go through
 * beginItem(), which adds the comma and line break due, and then append their bytes at size_. The
 * members depth_, empty_ and afterKey_ carry the position between calls, so each open needs its
 * matching close, and a key must be followed by exactly one value.
 */
#include "Brenvik/FilterListConverter/ELJSONWriter.h"

#include <algorithm>
#include <array>

#include "platform/foundation/Utf8.h"

namespace brenvik {
namespace {

constexpr std::string_view kControlEscapes[] = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
    "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
    "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
    "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
};

// What a byte is written as inside a JSON string, padded to eight bytes so that every byte is
// copied the same way, without a branch.
struct Written {
  char bytes[8] = {};
  size_t size = 0;
};
constexpr size_t kLongestWritten = 6;

constexpr Written writtenAs(unsigned char c) {
  std::string_view escape;
  if (c < 0x20) escape = kControlEscapes[c];
  if (c == '"') escape = "\\\"";
  if (c == '\\') escape = "\\\\";
  if (c == '/') escape = "\\/";
  Written written;
  if (escape.empty()) {
    written.bytes[0] = static_cast<char>(c);
    written.size = 1;
  } else {
    escape.copy(written.bytes, escape.size());
    written.size = escape.size();
  }
  return written;
}

constexpr auto kWritten = [] {
  std::array<Written, 256> written{};
  for (int c = 0; c < 256; ++c) written[c] = writtenAs(static_cast<unsigned char>(c));
  return written;
}();

}  // namespace

void ELJSONWriter::grow(size_t count) {
  // Capacity at least doubles, so appending stays cheap on average. Pointers that room() gave out
  // earlier are dead after this.
  const size_t capacity = std::max({size_ + count, capacity_ * 2, size_t{4096}});
  std::unique_ptr<char[]> buffer(new char[capacity]);
  if (size_ > 0) std::memcpy(buffer.get(), buffer_.get(), size_);
  buffer_ = std::move(buffer);
  capacity_ = capacity;
}

void ELJSONWriter::open(char bracket) {
  beginItem();
  put(bracket);
  ++depth_;
  empty_ = true;
}

// A container that closes held its children, so the one around it holds something too.
void ELJSONWriter::close(char bracket) {
  const bool wasEmpty = empty_;
  --depth_;
  empty_ = false;
  // An empty container stays "[]" on one line. The depth has already dropped, so the bracket lines
  // up with the line that opened it.
  if (!wasEmpty) newline();
  put(bracket);
}

bool ELJSONWriter::string(std::string_view text) {
  beginItem();
  return quote(text);
}

bool ELJSONWriter::quote(std::string_view text) {
  // Each step copies eight bytes but advances by one to six, so the last copy can run past the
  // text; the extra eight bytes absorb that.
  char* const start = room(text.size() * kLongestWritten + 2 + sizeof(Written::bytes));
  char* out = start;
  *out++ = '"';
  unsigned char seen = 0;  // every byte ORed together, to tell ASCII text
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    seen |= c;
    std::memcpy(out, kWritten[c].bytes, sizeof kWritten[c].bytes);
    out += kWritten[c].size;
  }
  // Returning before size_ moves leaves the copied bytes outside the text.
  if (seen >= 0x80 && !foundation::isValidUtf8(text)) return false;
  *out++ = '"';
  size_ += static_cast<size_t>(out - start);
  return true;
}

bool ELJSONWriter::strings(const std::vector<std::string>& texts) {
  openArray();
  for (const std::string& text : texts) {
    if (!string(text)) return false;
  }
  closeArray();
  return true;
}

void ELJSONWriter::boolean(bool value) {
  beginItem();
  put(value ? std::string_view("true") : std::string_view("false"));
}

void ELJSONWriter::beginItem() {
  // The value follows its key on the same line, and key() has already written the comma.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!empty_) put(',');
  empty_ = false;
  newline();
}

void ELJSONWriter::newline() {
  if (!pretty_) return;
  // At depth 2 this is a line break and four spaces.
  char* out = room(1 + depth_ * 2);
  *out = '\n';
  std::memset(out + 1, ' ', depth_ * 2);
  size_ += 1 + depth_ * 2;
}

}  // namespace brenvik
