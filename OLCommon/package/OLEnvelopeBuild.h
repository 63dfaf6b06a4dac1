#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/package/OLFilterImprint.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Error.h"

namespace olcommon {

class EnvelopeBuilding;

// What a build answers under "exception" when it fails.
enum OLEnvelopeFailure : int {
  kEnvelopeNotWritten = 101,
  kEnvelopeNoJSON = 110,
  kEnvelopeNotMade = 111,
  kEnvelopeNotDeflated = 112,
  kEnvelopeJSONTooLong = 113,
  kEnvelopeTooLong = 114,
};

// Why a build kept no file. A failure the body brings itself (no JSON, too long, text in its name
// that makes no file name in its folder) is of this domain, with its OLEnvelopeFailure code; a file
// the disk did not take (full, read-only) keeps the file system's error.
inline constexpr const char* kEnvelopeErrorDomain = "OLEnvelopeErrorDomain";

// Envelope types the library gives itself.
inline constexpr const char* kAnalyticsEnvelopeType = "a";
inline constexpr const char* kDeviceInformationEnvelopeType = "i";
inline constexpr const char* kSessionStartEnvelopeType = "ta";

// Turns a report body (a header and a content dictionary) into one upload file: the body as JSON,
// deflated, encrypted with AES-128 unless the imprint or the switch says otherwise, wrapped in an
// OLEnvelope and written into the library's directory (or a subfolder of it, or "olstateless" for
// a body with an upload path of its own). Before activation, and while older rows wait, every body
// is kept as an encrypted row of "uc.db" instead and rebuilt later, oldest first (dispatcher type
// 5). It also starts the upload of the files that wait, one operation at a time.
//
// A build answers a dictionary: "header" with the header used and the content's entries, plus
// "exception" with an OLEnvelopeFailure code on failure. Builders take the content over (move it
// in to spare a copy). Files are named PREFIX_MS_envelope.log; two envelopes of one millisecond take the next
// free millisecond. Builders run on the work queue; jobRunning, defcon and the class operations
// may be used from any thread. The core reaches it through EnvelopeBuilding (envelopeBuilding()).
class OLEnvelopeBuild final : public std::enable_shared_from_this<OLEnvelopeBuild> {
 public:
  static constexpr const char* kEnvelopeVersion = "V1.0";
  static constexpr std::int64_t kMaxJSONBytes = 0x200000;
  static constexpr std::size_t kMaxEnvelopeBytes = 204800;
  static constexpr std::size_t kMaxWaitingFiles = 100;

  OLEnvelopeBuild();
  ~OLEnvelopeBuild();
  OLEnvelopeBuild(const OLEnvelopeBuild&) = delete;
  OLEnvelopeBuild& operator=(const OLEnvelopeBuild&) = delete;

  static OLEnvelopeBuild& sharedInstance();
  // The shared instance as the core's dispatcher calls it.
  static std::shared_ptr<EnvelopeBuilding> envelopeBuilding();

  // The front doors: an envelope now when activated and no row waits, else a cache row.
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content);
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content,
                                            const std::string& pathURL, const std::string& type,
                                            const std::string& version);
  // Nothing is built for an empty subfolder name (an empty dictionary).
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content,
                                            const std::string& subFolder);
  // The activation envelope: the header alone is sent.
  nlohmann::json buildZeroEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content);

  // The builders proper.
  nlohmann::json buildEnvelopeWithHeader(const nlohmann::json& header, nlohmann::json content,
                                         const std::optional<std::string>& path, const std::string& type,
                                         const std::string& version);
  nlohmann::json buildEnvelopeWithHeader(const nlohmann::json& header, nlohmann::json content,
                                         const std::string& subFolder);

  // The upload cache. A row that cannot be stored answers "exception" 101.
  nlohmann::json insertToCacheTable(const nlohmann::json& header, nlohmann::json content,
                                    const std::string& type, const std::optional<std::string>& path,
                                    const std::string& version);
  // Once activated, rebuilds the oldest row and asks for the next (dispatcher type 5). A row whose
  // file the disk did not take stays and ends the replay until the next type 5; a row whose own
  // text makes no file name (a type "zz/zz" or "../x") is damage, removed with a line; a row that
  // fails any other way, or does not decrypt, is dropped.
  void loadCacheData();
  std::int64_t cacheRowCount();

  // Whether a new envelope may be built now: no upload runs, a network is there and no file waits.
  // When files wait and nothing uploads them while a network is there, their upload starts.
  bool isReadyBuild();
  std::int64_t maxDataSpace();
  int defcon() { return defcon_; }
  void setDefcon(int defcon) { defcon_ = defcon; }
  nlohmann::json buildInternalData();

  // Starts one upload of every waiting file (the oldest beyond 100 in the main folder deleted).
  void preparePerformLog();
  // The serialised envelope of a deflated body of `rawLen` JSON bytes, built at `tsSecs`; nothing
  // when it cannot be made. The device's signature is made and stored with the first envelope.
  std::optional<std::string> toEnvelopeWithEntity(std::string_view entity, std::int32_t rawLen, std::int32_t serNum,
                                                  std::int32_t tsSecs);

  // True while an upload operation is queued or running; the operation clears it.
  bool jobRunning() const { return jobRunning_; }
  void setJobRunning(bool running) { jobRunning_ = running; }
  dispatch::OperationQueue& networkerQueue() { return networkerQueue_; }

  // Class operations.
  // The value of `key` in the cached imprint; nothing without one.
  static std::optional<std::string> imprintProperty(const std::string& key);
  static bool isIntegratedTestModel();
  static void setEnvelopeSubFolder(const std::string& name, std::uint64_t maxCount);
  static void setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler);

 private:
  // Where a file goes: the main folder, a subfolder (`where` names it) or "olstateless" (`where`
  // is the upload path).
  enum class Placement { main, subFolder, stateless };
  // A build's answer, and why it kept no file.
  struct Built {
    nlohmann::json result;
    foundation::Result<void> written;
  };

  nlohmann::json frontDoor(const nlohmann::json& header, nlohmann::json content, const std::string& type,
                           const std::optional<std::string>& path, const std::string& version,
                           const std::optional<std::string>& subFolder);
  // The given header merged into the base header; the result.
  nlohmann::json mergedHeader(const nlohmann::json& header);
  // The builders proper, with why no file was kept.
  Built makeEnvelope(const nlohmann::json& header, nlohmann::json content, const std::optional<std::string>& path,
                     const std::string& type, const std::string& version);
  Built makeEnvelope(const nlohmann::json& header, nlohmann::json content, const std::string& subFolder);
  // Serial number, JSON, deflate, envelope and file for `body`; on failure "exception" is added.
  // Then, but for stateless files, the upload starts when none runs, after the current work of
  // the work queue.
  Built finishBuild(nlohmann::json body, const std::string& prefix, Placement placement, const std::string& where);
  // The file written, or why not (see kEnvelopeErrorDomain); each failure leaves a line.
  foundation::Result<void> writeEnvelope(const nlohmann::json& body, const std::string& prefix, Placement placement,
                                         const std::string& where);
  // The first free file name from `ms` on in the placement's folder, or why there is none: the
  // body's text in the name (its type, version or path) that makes no name of its own in that
  // folder is kEnvelopeErrorDomain's.
  static foundation::Result<std::filesystem::path> freeFile(const std::string& prefix, std::uint64_t ms,
                                                            Placement placement, const std::string& where);
  Built replayRow(const nlohmann::json& header, nlohmann::json content, const std::string& type,
                  const std::string& path, const std::string& version);
  void startUploadIfIdle();
  std::vector<std::filesystem::path> envelopeFilesForSubFolders();

  const std::array<std::uint8_t, 16> identityMD5_;
  std::mutex headerMutex_;
  nlohmann::json header_ = nlohmann::json::object();  // guarded by headerMutex_
  std::atomic<bool> jobRunning_ = false;
  std::atomic<int> defcon_ = 0;
  dispatch::OperationQueue networkerQueue_;
};

}  // namespace olcommon
