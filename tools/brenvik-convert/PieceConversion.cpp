#include "tools/brenvik-convert/PieceConversion.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Brenvik/FilterListConverter/ELText.h"

namespace {

// Enough pieces for two threads to convert while a third is read or written.
constexpr size_t kPieces = 4;

struct Piece {
  explicit Piece(bool pretty) : rules(pretty) {}

  std::string text;
  brenvik::ELRulesJSONBatch rules;
  std::ostringstream refusals;
  brenvik::ELListStatistics statistics;
  bool pending = false;    // handed to the workers and not delivered yet; the reading thread's own
  bool converted = false;  // requires Workers::mutex_
};

// Threads that convert the pieces handed to them, in any order.
class Workers {
 public:
  Workers(size_t count, std::function<void(Piece&)> convert) : convert_(std::move(convert)) {
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void convert(Piece& piece) {
    {
      std::lock_guard lock(mutex_);
      piece.converted = false;
      queue_.push_back(&piece);
    }
    changed_.notify_all();
  }

  void waitFor(Piece& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return piece.converted; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Piece& piece = *queue_.front();
      queue_.pop_front();
      lock.unlock();
      convert_(piece);
      lock.lock();
      piece.converted = true;
      changed_.notify_all();
    }
  }

  std::function<void(Piece&)> convert_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece*> queue_;  // requires mutex_
  bool stopping_ = false;     // requires mutex_
  std::vector<std::thread> threads_;
};

// Converts one piece; `taken` counts the rules of the pieces before it when there is a limit.
void convert(Piece& piece, const ConversionSettings& settings, size_t& taken) {
  piece.rules.clear();
  // A list's JSON is about five times its text.
  piece.rules.reserve(piece.text.size() * 8);
  piece.refusals.str({});
  piece.statistics = {};
  const size_t limit = settings.limit > 0 ? static_cast<size_t>(settings.limit) : 0;
  if (limit > 0 && taken >= limit) {
    brenvik::enumerateLines(piece.text, [&](std::string_view) { ++piece.statistics.linesRead; });
    return;
  }
  size_t pieceTaken = 0;
  piece.statistics = brenvik::ELListParser::parseListEach(
      piece.text, static_cast<std::int64_t>(limit > 0 ? limit - taken : 0), settings.exceptionDomains,
      piece.refusals, [&](brenvik::ELBlockerEntry&& entry) {
        ++pieceTaken;
        piece.rules.add(entry);
      });
  if (limit > 0) taken += pieceTaken;
}

}  // namespace

PieceConversion convertPieces(LineReader& reader, std::string first, const ConversionSettings& settings,
                              brenvik::ELRulesJSONStream& rules, std::ostream& refusals) {
  const bool limited = settings.limit > 0;
  size_t taken = 0;  // used by the one worker of a limited run only
  std::vector<std::unique_ptr<Piece>> pieces;
  for (size_t i = 0; i < kPieces; ++i) pieces.push_back(std::make_unique<Piece>(settings.pretty));

  PieceConversion done;
  Workers workers(limited ? 1 : 2, [&](Piece& piece) { convert(piece, settings, taken); });
  auto deliver = [&](Piece& piece) {
    workers.waitFor(piece);
    piece.pending = false;
    done.statistics.linesRead += piece.statistics.linesRead;
    done.statistics.linesRefused += piece.statistics.linesRefused;
    refusals << piece.refusals.view();
    if (rules.add(piece.rules)) done.rulesWritten += piece.rules.size();
  };

  pieces[0]->text = std::move(first);
  pieces[0]->pending = true;
  workers.convert(*pieces[0]);
  size_t next = 1;
  for (;; ++next) {
    Piece& piece = *pieces[next % kPieces];
    if (piece.pending) deliver(piece);
    const LineReader::Read read = reader.next(piece.text);
    if (read != LineReader::Read::kPiece) {
      done.readFailed = read == LineReader::Read::kFailed;
      break;
    }
    piece.pending = true;
    workers.convert(piece);
  }
  // The pieces still out, oldest first.
  for (size_t i = next + 1; i <= next + kPieces; ++i) {
    if (pieces[i % kPieces]->pending) deliver(*pieces[i % kPieces]);
  }
  return done;
}
