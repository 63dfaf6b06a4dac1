#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace simulator {

// A command that cannot be run: unknown command, wrong arguments, nothing on screen matches.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words of a command line. Words are separated by spaces or tabs; a word with spaces goes in
// double quotes, with \" and \\ inside. Throws CommandError on an unterminated quote.
std::vector<std::string> splitWords(std::string_view line);

// Takes the first word off `line` (as splitWords reads it) and returns it; nothing when only
// blanks are left.
std::optional<std::string> takeWord(std::string_view& line);

// The line without surrounding blanks; empty for a blank line or a '#' comment.
std::string_view trimCommand(std::string_view line);

// A text quoted in an answer: whole when short, else its start (whole characters) and its length,
// so that a large input is not repeated back whole ("'{...' of 120009 bytes").
std::string excerpt(std::string_view text);

}  // namespace simulator
