#include "Brenvik/FilterListConverter/ELJSONWriter.h"

#include <array>

#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/Utf8.h"

namespace brenvik {
namespace {

constexpr std::string_view kControlEscapes[] = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
    "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
    "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
    "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
};

// What a character is written as inside a JSON string, or empty when it stands for itself.
constexpr std::string_view escapeOf(unsigned char c) {
  if (c < 0x20) return kControlEscapes[c];
  if (c == '"') return "\\\"";
  if (c == '\\') return "\\\\";
  if (c == '/') return "\\/";
  return {};
}

constexpr auto kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (int c = 0; c < 256; ++c) escaped[c] = !escapeOf(static_cast<unsigned char>(c)).empty();
  return escaped;
}();

}  // namespace

void ELJSONWriter::open(char bracket) {
  beginItem();
  out_.push_back(bracket);
  empty_.push_back(true);
}

void ELJSONWriter::close(char bracket) {
  const bool wasEmpty = empty_.back();
  empty_.pop_back();
  if (!wasEmpty) newline();
  out_.push_back(bracket);
}

void ELJSONWriter::key(std::string_view name) {
  beginItem();
  quote(name);
  out_ += pretty_ ? " : " : ":";
  afterKey_ = true;
}

bool ELJSONWriter::string(std::string_view text) {
  if (!foundation::isValidUtf8(text)) return false;
  beginItem();
  quote(text);
  return true;
}

void ELJSONWriter::quote(std::string_view text) {
  // Runs of characters that stand for themselves are appended whole, between the escapes.
  out_.push_back('"');
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kEscaped[c]) continue;
    out_.append(text.substr(run, i - run));
    out_.append(escapeOf(c));
    run = i + 1;
  }
  out_.append(text.substr(run));
  out_.push_back('"');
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
  out_ += value ? "true" : "false";
}

void ELJSONWriter::beginItem() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  newline();
}

void ELJSONWriter::newline() {
  if (!pretty_) return;
  out_.push_back('\n');
  out_.append(empty_.size() * 2, ' ');
}

}  // namespace brenvik
