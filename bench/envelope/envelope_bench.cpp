// Prints, each beside a baseline measured in the same run:
//  - envelopes per second built and written from a 64 KB body (encrypted), against the same body
//    dumped to JSON, compress2, AES-128-CBC and an atomic write, with the serial number kept as the
//    product keeps it: a small file rewritten, flushed and renamed for each envelope;
//  - 2,000 upload-cache inserts, against bare prepared inserts of the same encrypted text into the
//    same WAL table, one commit each.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/OLUcDB.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 11;
constexpr int kEnvelopesPerRound = 100;
constexpr int kInserts = 2000;
constexpr std::size_t kBodyBytes = 64 * 1024;

double seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void fail(const char* what) {
  std::fprintf(stderr, "envelope_bench: %s\n", what);
  std::exit(1);
}

// Report data of about `bytes` bytes: events with varying numbers and texts.
nlohmann::json reportBody(std::size_t bytes) {
  nlohmann::json events = nlohmann::json::array();
  for (int i = 0; events.dump().size() < bytes; ++i) {
    events.push_back({{"id", "event_" + std::to_string(i % 37)},
                      {"ts", 1700000000000 + i * 7919},
                      {"du", (i * 131) % 9000},
                      {"label", "page-" + std::to_string((i * 17) % 101)},
                      {"session", "5f0c2e1a-" + std::to_string(i / 50)}});
  }
  return {{"events", events}};
}

void removeEnvelopes() {
  for (const auto& file : olcommon::OLFileUtility::envelopeFiles()) std::filesystem::remove(file);
}

// The next serial number, by hand: its decimal text into a temporary file, fsync, rename.
void bareSerialNumber(const std::filesystem::path& file, int number) {
  const std::string text = std::to_string(number) + "\n";
  const std::string temporary = file.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0 ||
      ::close(fd) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
    fail("serial number file");
  }
}

// The same steps by hand: the serial number, JSON, compress2, AES-128-CBC under a fixed key, an
// atomic new file.
void bareEnvelope(const nlohmann::json& body, const std::filesystem::path& directory, int n) {
  bareSerialNumber(directory / "serial", n + 1);
  const std::string json = body.dump();
  uLongf deflatedSize = compressBound(json.size());
  std::string deflated(deflatedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                reinterpret_cast<const Bytef*>(json.data()), json.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    fail("compress2");
  }
  deflated.resize(deflatedSize);
  static const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static const unsigned char iv[16] = {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string sealed(deflated.size() + 16, '\0');
  int written = 0;
  int last = 0;
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(deflated.data()),
                        static_cast<int>(deflated.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1) {
    fail("AES");
  }
  sealed.resize(static_cast<std::size_t>(written + last));
  if (!foundation::writeNewFileAtomically(directory / ("bare_" + std::to_string(n) + "_envelope.log"), sealed).ok()) {
    fail("atomic write");
  }
}

void envelopes() {
  olcommon::OLEnvelopeBuild& builder = olcommon::OLEnvelopeBuild::sharedInstance();
  const nlohmann::json body = reportBody(kBodyBytes);
  const nlohmann::json header = {{"app_version", "3.2.0"}};
  nlohmann::json bareBody = body;
  bareBody["header"] = header;
  const std::filesystem::path bareDirectory = olcommon::OLFileUtility::ostrelDirectory() / "bare";
  std::vector<double> ratios;
  double baselineTotal = 0;
  double envelopeTotal = 0;
  for (int round = 0; round < kRounds; ++round) {
    removeEnvelopes();
    std::filesystem::remove_all(bareDirectory);
    std::filesystem::create_directories(bareDirectory);
    double baseline = 0;
    double envelope = 0;
    // One of each in turn, so that the disk's moods reach both alike.
    for (int i = 0; i < kEnvelopesPerRound; ++i) {
      baseline += seconds([&] { bareEnvelope(bareBody, bareDirectory, i); });
      nlohmann::json handedOver = body;  // a component hands its fresh report data over
      envelope += seconds([&] {
        if (builder.buildEnvelopeWithHeader(header, std::move(handedOver), std::nullopt, "a", "7.2.5").contains("exception")) {
          fail("build");
        }
      });
    }
    ratios.push_back(envelope / baseline);
    baselineTotal += baseline;
    envelopeTotal += envelope;
  }
  std::sort(ratios.begin(), ratios.end());
  const double count = static_cast<double>(kRounds * kEnvelopesPerRound);
  std::printf("64 KB body, encrypted     baseline %8.0f envelopes/s   envelope %8.0f envelopes/s   %5.2fx baseline (median of %d rounds; goal <= 1.3)\n",
              count / baselineTotal, count / envelopeTotal, ratios[ratios.size() / 2], kRounds);
}

void inserts() {
  olcommon::OLUcDB& store = olcommon::OLUcDB::sharedInstance();
  const std::string content = reportBody(2048).dump();
  const std::string header = R"({"app_version":"3.2.0","st":"1"})";
  store.rowCountInTable("__ct");  // opens the store and its key
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  if (!cipher) fail("no store key");
  const std::string sealedContent = cipher->encrypt(content).value();
  const std::string sealedHeader = cipher->encrypt(header).value();

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(olcommon::OLFileUtility::ucDBFilePath().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    fail("open uc.db");
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> connection(raw, sqlite3_close_v2);
  sqlite3_stmt* rawInsert = nullptr;
  sqlite3_prepare_v2(raw, "INSERT INTO __ct (__c, __h, __t, __s, __x, __y) VALUES (?, ?, ?, ?, ?, ?)", -1, &rawInsert,
                     nullptr);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(rawInsert, sqlite3_finalize);

  auto bareInsert = [&](int i) {
    sqlite3_bind_text(insert.get(), 1, sealedContent.data(), static_cast<int>(sealedContent.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 2, sealedHeader.data(), static_cast<int>(sealedHeader.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 3, "a", 1, SQLITE_STATIC);
    sqlite3_bind_int64(insert.get(), 4, 1700000000000 + i);
    sqlite3_bind_text(insert.get(), 5, "", 0, SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 6, "7.2.5", 5, SQLITE_STATIC);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) fail("bare insert");
    sqlite3_reset(insert.get());
  };
  std::vector<double> ratios;
  double baselineTotal = 0;
  double storeTotal = 0;
  for (int round = 0; round < kRounds; ++round) {
    store.clearDataInTable("__ct", "");
    double baseline = 0;
    double stored = 0;
    // One of each in turn, each its own transaction.
    for (int i = 0; i < kInserts / kRounds; ++i) {
      baseline += seconds([&] { bareInsert(i); });
      stored += seconds([&] {
        if (!store.insertToTable("__ct", content, header, "a", "", "7.2.5")) fail("insertToTable");
      });
    }
    ratios.push_back(stored / baseline);
    baselineTotal += baseline;
    storeTotal += stored;
  }
  std::sort(ratios.begin(), ratios.end());
  const double count = static_cast<double>(kInserts / kRounds * kRounds);
  std::printf("2,000 cache rows of 2 KB  baseline %8.0f inserts/s     insertToTable %8.0f inserts/s  %5.2fx baseline (median of %d rounds)\n",
              count / baselineTotal, count / storeTotal, ratios[ratios.size() / 2], kRounds);
}

}  // namespace

int main() {
  device::testing::TemporaryDevice device(device::Device::ClockKind::real);  // envelope names come from the time
  auto library = std::make_shared<olcommon::LibraryContext>(olcommon::LibraryEnvironment{device.shared(), nullptr});
  olcommon::LibraryContext::install(library);
  olcommon::OLConfigureCache::setObject("5e9c0b27d4f81a3c6b70e2d9", "appkey");
  olcommon::OLConfigureCache::setObject("YES", "olZeroKey");
  olcommon::OLConfigureCache& cache = olcommon::OLConfigureCache::sharedInstance();
  cache.setEncryptEnabled(true);
  cache.setENetStatus(0);  // no upload starts: only building and writing are measured
  envelopes();
  inserts();
  return 0;
}
