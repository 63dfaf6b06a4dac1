#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// Writes JSON text straight from the converter's rules, byte for byte as the platform's JSON writer
// writes the same values as objects with sorted keys: "/" as "\/", and when pretty, a two-space
// indent and " : " between key and value. Callers write object keys in sorted order.
class ELJSONWriter {
 public:
  explicit ELJSONWriter(bool pretty) : pretty_(pretty) {}

  void openObject() { open('{'); }
  void closeObject() { close('}'); }
  void openArray() { open('['); }
  void closeArray() { close(']'); }

  // Carries on inside an array that already holds values, as for more of its members.
  void continueArray() {
    depth_ = 1;
    empty_ = false;
    afterKey_ = false;
  }

  // Starts the next member of the current object; `name` is written as it is, so it holds nothing
  // that JSON escapes (the callers' own ASCII names).
  void key(std::string_view name) {
    beginItem();
    const std::string_view colon = pretty_ ? " : " : ":";
    char* out = room(name.size() + 2 + colon.size());
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    std::memcpy(out, colon.data(), colon.size());
    size_ += name.size() + 2 + colon.size();
    afterKey_ = true;
  }

  // False when `text` is not well-formed UTF-8; what was written is then of no use.
  bool string(std::string_view text);
  bool strings(const std::vector<std::string>& texts);
  void boolean(bool value);

  std::string take() { return std::string(text()); }
  // What was written since the last clear(), for a caller that passes the text on piece by piece.
  std::string_view text() const { return {buffer_.get(), size_}; }
  void clear() { size_ = 0; }
  // Room for `bytes` more of text without growing.
  void reserve(size_t bytes) { room(bytes); }
  // Drops what was written after the first `size` bytes.
  void truncate(size_t size) { size_ = size; }

 private:
  void open(char bracket);
  void close(char bracket);
  // Puts the separator and line break due before a value in an array, or before a key.
  void beginItem();
  void newline();
  // False, with nothing written, when `text` is not well-formed UTF-8.
  bool quote(std::string_view text);

  // Room for `count` more bytes at the end of the text.
  char* room(size_t count) {
    if (capacity_ - size_ < count) grow(count);
    return buffer_.get() + size_;
  }
  void grow(size_t count);
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  bool pretty_;
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t depth_ = 0;          // containers open
  bool empty_ = false;        // nothing written yet in the innermost open container
  bool afterKey_ = false;
};

}  // namespace brenvik
