#pragma once

#include <string>
#include <string_view>
#include <utility>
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

  // Starts the next member of the current object.
  void key(std::string_view name);

  // False when `text` is not well-formed UTF-8; what was written is then of no use.
  bool string(std::string_view text);
  bool strings(const std::vector<std::string>& texts);
  void boolean(bool value);

  std::string take() { return std::move(out_); }
  // What was written since the last clear(), for a caller that passes the text on piece by piece.
  std::string_view text() const { return out_; }
  void clear() { out_.clear(); }

 private:
  void open(char bracket);
  void close(char bracket);
  // Puts the separator and line break due before a value in an array, or before a key.
  void beginItem();
  void newline();
  void quote(std::string_view text);

  bool pretty_;
  std::string out_;
  std::vector<bool> empty_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace brenvik
