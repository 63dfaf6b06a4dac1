#pragma once

#include <string>

// Reads a descriptor in pieces of whole lines, so that a large input is never held whole: each
// piece ends after a "\n", but for the input's last. A line longer than a read makes the piece
// longer.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Read { kPiece, kEnd, kFailed };
  // Replaces `piece` with the next lines; kEnd, with `piece` empty, when nothing is left.
  Read next(std::string& piece);
  // The errno of the read that failed.
  int failure() const { return failure_; }

 private:
  int fd_;
  int failure_ = 0;
  std::string carried_;  // the start of a line whose end is not read yet
  bool ended_ = false;
};
