#pragma once

#include <exception>
#include <string>
#include <utility>

namespace brenvik {

// Why a filter line was refused: a message and the offending input.
class ELParserError : public std::exception {
 public:
  static ELParserError InvalidInput(std::string message, std::string input) {
    return ELParserError(std::move(message), std::move(input));
  }

  const std::string& message() const { return message_; }
  const std::string& input() const { return input_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ELParserError(std::string message, std::string input)
      : message_(std::move(message)), input_(std::move(input)) {}

  std::string message_;
  std::string input_;
};

}  // namespace brenvik
