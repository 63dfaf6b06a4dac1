// Prints, each beside a baseline measured in the same run:
//  - events per second from Metrova::event with a label to committed rows of "__et" (the work
//    queue drained), against the same rows, encrypted before the clock starts, inserted by a bare
//    prepared statement into a table of the same file kind (WAL), ten per transaction;
//  - the growth of the peak resident size over one session of 200,000 events and 5,000 page views,
//    against the resident size after start-up;
//  - the time to open "ua.db" and count its events, with one window of events in a new file and, at
//    the end, eleven in a file grown by the session: the store's open (journal mode, tables, the
//    quick check of its pages and the check of its shape), against a bare open and the same count.
// The virtual clock moves past the 8-hour event window every 5,000 events, outside the timing.
// The report policy and the server's event lists are in force as in the app: each event is checked
// against a black list of fifty names and a white list of fifty-one MD5 words that holds it, and each
// store of ten asks the batch policy for a commit.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/OLComFilter/OLComFilterManager.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "platform/device/testing/TemporaryDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEventsPerRound = 5000;  // one event window's worth
constexpr int kRounds = 11;
constexpr int kSessionEvents = 200000;
constexpr int kSessionPages = 5000;
constexpr int kRowsPerTransaction = 10;
constexpr double kPastTheWindow = 28801;
constexpr const char* kEventId = "homePageClickEvent";
constexpr const char* kLabel = "block_ads";

void fail(const char* what) {
  std::fprintf(stderr, "analytics_bench: %s\n", what);
  std::exit(1);
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

std::string lowerMD5(const std::string& text) {
  std::string digest = olcommon::OLUtils::md5(text);
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return digest;
}

// The four bytes a white list holds for a name.
std::string whiteListWord(const std::string& name) {
  const auto number = static_cast<std::uint32_t>(olanalytics::OLComBlackAndWhiteFilter::MD5ToIntWithString(name));
  return {static_cast<char>(number >> 24), static_cast<char>(number >> 16), static_cast<char>(number >> 8),
          static_cast<char>(number)};
}

// An upload answer's imprint that serves both event lists.
void serveEventLists() {
  std::string black;
  std::string white = whiteListWord(kEventId);
  for (int i = 0; i < 50; ++i) {
    black += (i == 0 ? "" : "\xC4\x82") + std::string("blockedEvent") + std::to_string(i);
    white += whiteListWord("allowedEvent" + std::to_string(i));
  }
  white = olcommon::OLUtils::encodeBase64(white);
  olcommon::OLTImprint::Property property;
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"ekv_bl", black}, {"ekv_bl_ver", lowerMD5(black)}, {"ekv_wl", white}, {"ekv_wl_ver", lowerMD5(white)}}) {
    olcommon::OLTImprintValue entry;
    entry.setValue(value);
    entry.setTs(1700000000000);
    property[key] = entry;
  }
  olcommon::OLBuildPayload::updateImprint(olcommon::OLTImprint(property, 1, ""));
  if (!olanalytics::OLComFilterManager::isFiterEventID("blockedEvent7") ||
      !olanalytics::OLComFilterManager::isFiterEventID("anotherEvent") ||
      olanalytics::OLComFilterManager::isFiterEventID(kEventId)) {
    fail("the event lists are not in force");
  }
}

class Bench {
 public:
  Bench() : library_(std::make_shared<olcommon::LibraryContext>(olcommon::LibraryEnvironment{device_.shared(), nullptr})) {
    olcommon::LibraryContext::install(library_);
    olcommon::OLConfigureCache::setObject("5e9c0b27d4f81a3c6b70e2d9", "appkey");
    library_->configureCache().setAppkey(std::string("5e9c0b27d4f81a3c6b70e2d9"));
    olanalytics::MetrovaSession::startAnalyticsWithAppkey("5e9c0b27d4f81a3c6b70e2d9");
    drain();
    serveEventLists();
  }

  void drain() { device_->dispatch().runUntilIdle(); }
  void nextWindow() {
    drain();
    device_->dispatch().runFor(kPastTheWindow);
  }
  std::int64_t storedEvents() {
    return olanalytics::OLUaDB::sharedInstance().rowCountInTable(olanalytics::OLUaDB::kEventTable).value();
  }
  void clearEvents() {
    if (!olanalytics::OLUaDB::sharedInstance().clearDataInTable(olanalytics::OLUaDB::kEventTable, "").ok()) {
      fail("clear __et");
    }
  }

  // One window of events through the public call, until the last row is committed.
  double libraryRound() {
    const std::int64_t before = storedEvents();
    const auto start = Clock::now();
    for (int i = 0; i < kEventsPerRound; ++i) olanalytics::Metrova::event(kEventId, kLabel);
    drain();
    const double elapsed = seconds(start);
    if (storedEvents() - before != kEventsPerRound) fail("not every event was stored");
    return elapsed;
  }

  void memory() {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const long startUp = statusKilobytes("VmRSS");
    const int eventsPerPage = kSessionEvents / kSessionPages;
    for (int page = 0; page < kSessionPages; ++page) {
      olanalytics::Metrova::beginLogPageView("page" + std::to_string(page % 7));
      for (int i = 0; i < eventsPerPage; ++i) olanalytics::Metrova::event(kEventId, kLabel);
      device_->dispatch().runFor(0.5);
      olanalytics::Metrova::endLogPageView("page" + std::to_string(page % 7));
      if ((page + 1) * eventsPerPage % kEventsPerRound == 0) nextWindow();
    }
    drain();
    const long peak = statusKilobytes("VmHWM");
    if (storedEvents() != kSessionEvents) fail("the session's events were not all stored");
    std::printf("one session of 200,000 events and 5,000 page views   baseline %6.1f MB resident after start-up   "
                "peak %6.1f MB   growth %5.1f MB (goal: under 16 MB)\n",
                startUp / 1024.0, peak / 1024.0, (peak - startUp) / 1024.0);
    clearEvents();
  }

 private:
  device::testing::TemporaryDevice device_;
  std::shared_ptr<olcommon::LibraryContext> library_;
};

// The same rows by hand: a prepared insert into a WAL table of the same shape, ten per
// transaction, the encrypted columns made before the clock starts.
class BareInserts {
 public:
  BareInserts(const std::filesystem::path& file, const std::string& sessionId) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      fail("open the bare file");
    }
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; ", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, __ve TEXT, "
                 "__sve TEXT, PRIMARY KEY (id))", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO __et (__i, __e, __s, __t,__ve,__sve) VALUES (?, ?, ?, ?,?,?)", -1, &insert_,
                       nullptr);
    sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr);
    sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr);
    const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
    if (!cipher) fail("no store key");
    sessionId_ = sessionId;
    sealedId_ = cipher->encrypt(kEventId).value();
    sealedType_ = cipher->encrypt("ekv").value();
    const std::string content = std::string(R"({"ds":0,")") + kEventId + R"(":")" + kLabel + R"(","id":")" + kEventId +
                                R"(","pn":"analytics_bench","ts":1797140202889})";
    sealedContent_ = cipher->encrypt(content).value();
  }
  ~BareInserts() {
    for (sqlite3_stmt* statement : {insert_, begin_, commit_}) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

  double round() {
    const auto start = Clock::now();
    for (int i = 0; i < kEventsPerRound; ++i) {
      if (i % kRowsPerTransaction == 0) step(begin_);
      bind(1, sessionId_);
      bind(2, sealedId_);
      bind(3, sealedContent_);
      bind(4, sealedType_);
      bind(5, "3.2.0");
      bind(6, "7.2.5");
      step(insert_);
      if (i % kRowsPerTransaction == kRowsPerTransaction - 1) step(commit_);
    }
    return seconds(start);
  }

 private:
  void bind(int index, const std::string& text) {
    sqlite3_bind_text(insert_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) fail(sqlite3_errmsg(db_));
    sqlite3_reset(statement);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  std::string sessionId_, sealedId_, sealedType_, sealedContent_;
};

// Opens the store afresh and counts its events, as its first use after a launch does; the same by
// a bare connection. Medians of 21, the page cache warm.
void openFigure(Bench& bench) {
  const std::filesystem::path file = olcommon::OLFileUtility::uaDBFilePath();
  std::vector<double> store, bare;
  for (int i = 0; i < 21; ++i) {
    olanalytics::OLUaDB::sharedInstance().closeDB();
    auto start = Clock::now();
    const std::int64_t events = bench.storedEvents();
    store.push_back(seconds(start));

    start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM __et", -1, &count, nullptr) != SQLITE_OK ||
        sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int64(count, 0) != events) {
      fail("count the events by hand");
    }
    sqlite3_finalize(count);
    sqlite3_close_v2(db);
    bare.push_back(seconds(start));
  }
  std::sort(store.begin(), store.end());
  std::sort(bare.begin(), bare.end());
  std::printf("ua.db of %6lld events (%5.1f MB) opened and counted   baseline %6.2f ms (bare open)   store %6.2f ms   "
              "%5.1fx baseline\n",
              static_cast<long long>(bench.storedEvents()), std::filesystem::file_size(file) / 1e6,
              bare[10] * 1e3, store[10] * 1e3, store[10] / bare[10]);
}

}  // namespace

int main() {
  Bench bench;
  bench.libraryRound();
  openFigure(bench);
  bench.clearEvents();
  bench.nextWindow();
  bench.memory();

  BareInserts bare(olcommon::OLFileUtility::ostrelDirectory() / "bare.db",
                   olanalytics::MetrovaInternal::sharedInstance()->sessionID());
  std::vector<double> ratios;
  double bareTotal = 0;
  double libraryTotal = 0;
  for (int round = 0; round < kRounds; ++round) {
    // One of each in turn, so that the disk's moods reach both alike.
    const double bareSeconds = bare.round();
    const double librarySeconds = bench.libraryRound();
    ratios.push_back(bareSeconds / librarySeconds);
    bareTotal += bareSeconds;
    libraryTotal += librarySeconds;
    bench.nextWindow();
  }
  openFigure(bench);
  std::sort(ratios.begin(), ratios.end());
  const double events = static_cast<double>(kRounds) * kEventsPerRound;
  std::printf("events to committed __et rows   baseline %8.0f rows/s (bare inserts, 10 a transaction)   "
              "Metrova::event %8.0f events/s   %5.2f of the baseline rate (median of %d rounds; goal: at least 0.33)\n",
              events / bareTotal, events / libraryTotal, ratios[ratios.size() / 2], kRounds);
  return 0;
}
