/*
 * Splits action lines into words, trims them and quotes long input in answers, working on views so
 * that only the resulting words are copied.
 */
#include "platform/simulator/CommandLine.h"

#include "platform/foundation/Utf8.h"

namespace simulator {
namespace {

// The carriage return counts as blank, so a line ending in CR LF gives the same words as one
// ending in LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::optional<std::string> takeWord(std::string_view& line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  // Nothing means the line is used up; a pair of quotes with nothing between them returns an empty
  // word instead.
  if (line.empty()) return std::nullopt;
  std::string word;
  size_t i = 0;
  if (line[0] != '"') {
    while (i < line.size() && !isBlank(line[i])) word += line[i++];
    line.remove_prefix(i);
    return word;
  }
  ++i;
  for (;;) {
    if (i == line.size()) throw CommandError("unterminated quote");
    char c = line[i++];
    if (c == '"') break;
    // A backslash escapes only a quote or another backslash and otherwise stays: "a\"b" gives a"b,
    // while "a\n" keeps its backslash.
    if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
    word += c;
  }
  if (i < line.size() && !isBlank(line[i])) throw CommandError("text after a closing quote");
  line.remove_prefix(i);
  return word;
}

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  while (std::optional<std::string> word = takeWord(line)) words.push_back(std::move(*word));
  return words;
}

std::string_view trimCommand(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  // Only a leading # makes a comment; "tap #1" is kept whole.
  if (!line.empty() && line.front() == '#') return {};
  return line;
}

std::string excerpt(std::string_view text) {
  constexpr size_t kMostBytes = 100;
  if (text.size() <= kMostBytes) return "'" + std::string(text) + "'";
  return "'" + std::string(foundation::utf8PrefixWithin(text, kMostBytes)) + "...' of " + std::to_string(text.size()) +
         " bytes";
}

}  // namespace simulator
