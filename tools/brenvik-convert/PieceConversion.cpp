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

// Small pieces, a few of them, reused: their text and rules stay in the cache, and fresh memory,
// whose first touch costs more than converting it, is little. Enough of them for two threads to
// convert while converted ones wait for their turn to be written.
constexpr size_t kPieces = 8;

struct Piece {
  explicit Piece(bool pretty) : rules(pretty) {}

  std::string text;
  brenvik::ELRulesJSONBatch rules;
  std::ostringstream refusals;
  brenvik::ELListStatistics statistics;
  bool converted = false;  // requires Converters::mutex_
};

// Converts the pieces handed to it, in the order given, on up to `threads` threads of its own (started
// once two pieces wait) and on the caller's, which lends a hand with convertOne().
class Converters {
 public:
  Converters(size_t threads, std::function<void(Piece&)> convert)
      : threadsWanted_(threads), convert_(std::move(convert)) {}
  ~Converters() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  void convert(Piece& piece) {
    bool startThread = false;
    {
      std::lock_guard lock(mutex_);
      piece.converted = false;
      queue_.push_back(&piece);
      startThread = queue_.size() > 1 && threads_.size() < threadsWanted_;
      if (startThread) threads_.emplace_back([this] { run(); });
    }
    changed_.notify_all();
  }

  // Converts the next piece waiting on the calling thread; false when none waits.
  bool convertOne() {
    std::unique_lock lock(mutex_);
    if (queue_.empty()) return false;
    convertFront(lock);
    return true;
  }

  bool converted(const Piece& piece) {
    std::lock_guard lock(mutex_);
    return piece.converted;
  }

  void waitFor(const Piece& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return piece.converted; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      convertFront(lock);
    }
  }

  // Takes the first piece of the queue and converts it with `lock` released.
  void convertFront(std::unique_lock<std::mutex>& lock) {
    Piece& piece = *queue_.front();
    queue_.pop_front();
    lock.unlock();
    convert_(piece);
    lock.lock();
    piece.converted = true;
    changed_.notify_all();
  }

  const size_t threadsWanted_;
  std::function<void(Piece&)> convert_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece*> queue_;  // requires mutex_
  bool stopping_ = false;     // requires mutex_
  std::vector<std::thread> threads_;  // started by convert(), under mutex_; joined by the destructor
};

// Converts one piece; `taken` counts the rules of the pieces before it when there is a limit.
void convert(Piece& piece, const ConversionSettings& settings, size_t& taken) {
  piece.rules.clear();
  // A list's JSON is about five times its text: the batch is given room for more at once.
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
  std::vector<std::unique_ptr<Piece>> pieces;
  for (size_t i = 0; i < kPieces; ++i) pieces.push_back(std::make_unique<Piece>(settings.pretty));
  auto piece = [&pieces](size_t number) -> Piece& { return *pieces[number % kPieces]; };

  // With a limit, this thread converts every piece, in order, and counts the rules taken before each.
  size_t taken = 0;
  Converters converters(settings.limit > 0 ? 0 : 1, [&](Piece& each) { convert(each, settings, taken); });

  PieceConversion done;
  piece(0).text = std::move(first);
  converters.convert(piece(0));
  size_t read = 1;       // pieces read and handed over
  size_t delivered = 0;  // pieces written out, in order
  bool ended = false;
  for (;;) {
    if (delivered < read && converters.converted(piece(delivered))) {
      Piece& oldest = piece(delivered++);
      done.statistics.linesRead += oldest.statistics.linesRead;
      done.statistics.linesRefused += oldest.statistics.linesRefused;
      refusals << oldest.refusals.view();
      if (rules.add(oldest.rules)) done.rulesWritten += oldest.rules.size();
      continue;
    }
    if (!ended && read - delivered < kPieces) {
      const LineReader::Read result = reader.next(piece(read).text);
      if (result == LineReader::Read::kPiece) {
        converters.convert(piece(read++));
      } else {
        ended = true;
        done.readFailed = result == LineReader::Read::kFailed;
      }
      continue;
    }
    if (delivered == read) return done;
    if (!converters.convertOne()) converters.waitFor(piece(delivered));
  }
}
