#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace simulator {

// Reads the lines a person types, one at a time. On a terminal it shows a prompt and offers line
// editing and the history of the lines typed before in this session (libedit); otherwise it reads
// plain lines from standard input. Main thread.
class LineReader {
 public:
  explicit LineReader(std::string prompt);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line break; none at the end of input.
  std::optional<std::string> next();

  // Whether it reads from a person at a terminal, with a prompt (else from a pipe or a file).
  bool showsPrompt() const { return editor_ != nullptr; }

 private:
  struct Editor;
  std::string prompt_;
  std::unique_ptr<Editor> editor_;  // on a terminal only
};

}  // namespace simulator
