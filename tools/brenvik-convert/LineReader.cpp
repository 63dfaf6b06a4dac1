/*
 * Cuts a descriptor's bytes into pieces ending at the last line break read so far, and carries the
 * unfinished line over to the next call.
 */
#include "tools/brenvik-convert/LineReader.h"

#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kReadBytes = 4 << 10;

}  // namespace

LineReader::Read LineReader::next(std::string& piece) {
  piece.assign(carried_);
  carried_.clear();
  while (!ended_) {
    const size_t filled = piece.size();
    piece.resize(filled + kReadBytes);
    ssize_t n;
    do {
      n = ::read(fd_, piece.data() + filled, kReadBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) failure_ = errno;
    piece.resize(filled + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) return Read::kFailed;
    if (n == 0) {
      ended_ = true;
      break;
    }
    // What was carried holds no "\n", so a break found is a new one.
    if (const size_t lastBreak = piece.rfind('\n'); lastBreak != std::string::npos) {
      // With "ab\ncd" read, the break is at 2: "cd" is carried and the piece becomes "ab\n". The
      // tail must be copied before the piece is cut.
      carried_.assign(piece, lastBreak + 1);
      piece.resize(lastBreak + 1);
      return Read::kPiece;
    }
  }
  return piece.empty() ? Read::kEnd : Read::kPiece;
}
