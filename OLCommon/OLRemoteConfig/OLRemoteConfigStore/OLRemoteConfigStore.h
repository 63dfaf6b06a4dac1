#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace olcommon {

class OLRemoteConfigDatabaseQueue;
namespace internal {
class StoreFile;
class StoreSession;
struct StoreFindings;
}  // namespace internal

// The remote configuration's file "remoteConfig.db" (OLRemoteConfigUtility::sqliteDBFilePath) and
// its four tables:
//   defaultsConfigTable  the defaults of each application version;
//   remoteConfigTable    every fetched reply with its state, 1 ready or 2 active, and at most one
//                        row per identifier;
//   abConfigTable        the exposure-report state, one row per report id;
//   abConfigFailedTable  the exposure reports whose post failed.
// Every statement runs on one database queue, synchronously for the caller, with its values bound.
// Rows are read as JSON objects keyed by column name (NULL columns as null).
//
// Each operation either does all of its work or none of it: a statement that fails rolls back the
// others of the operation, and the answer is false (or nothing). Wrong arguments (empty report
// ids, a table name other than abConfigTable, a model that is no object, an identifier that is not
// finite) change nothing. A stored text that is not the JSON object it should be reads as nothing.
//
// The file is judged and mended as the library's other stores are (OLCommon/internal/StoreDamage.h):
// at the open, a file that is damaged, no database, of another shape, or a link, pipe or folder in
// place of it or of a file beside it, is replaced by an empty store; so is one whose damage a later
// statement meets. A replacement leaves one line and forgets which configuration was fetched, so
// that it is fetched again. A row the store cannot use (internal/StoreRowRules.h) is left out of
// what it reads and removed, with one line; a reply removed so is fetched again too. Any thread.
class OLRemoteConfigStore {
 public:
  static constexpr const char* kABConfigTable = "abConfigTable";
  static constexpr int kActiveStatusReady = 1;
  static constexpr int kActiveStatusActive = 2;
  // Seconds between exposure reports of one report id, as the reporter stores it.
  static constexpr double kReportInterval = 60;

  // A stored failed report: its row (newer rows have higher ids) and the report's JSON text.
  struct FailedReport {
    std::int64_t rowId = 0;
    std::string reportJson;
    friend bool operator==(const FailedReport&, const FailedReport&) = default;
  };

  // The store of the current library, made once.
  static OLRemoteConfigStore& shareInstance();
  // Opens the file, makes the tables and checks them (createDatabase).
  OLRemoteConfigStore();
  ~OLRemoteConfigStore();
  OLRemoteConfigStore(const OLRemoteConfigStore&) = delete;
  OLRemoteConfigStore& operator=(const OLRemoteConfigStore&) = delete;

  // Life of the file.
  void createDatabase();
  bool createTables();
  void closeDataBase();
  // Closes and deletes the file.
  void removeDataBase();
  void resetDataBase();

  // Defaults of the current application version; other versions' rows stay.
  bool saveDefaultsConfig(const nlohmann::json& defaults);
  bool saveDefaultsConfigStr(std::string_view text);
  std::optional<nlohmann::json> getDefaultsConfig();
  std::optional<std::string> getDefaultsConfigStr();

  // Replies: a save replaces any row of the same identifier, whatever its status.
  bool saveRemoteConfig(const nlohmann::json& reply, double identifier, int activeStatus);
  bool saveRemoteConfigStr(std::string_view text, double identifier, int activeStatus);
  // The reply of that status last saved under the current application version.
  std::optional<nlohmann::json> getRemoteConfigWithActiveStatus(int activeStatus);
  std::optional<std::string> getRemoteConfigStrWithActiveStatus(int activeStatus);
  std::optional<nlohmann::json> getRemoteConfigDicStrWithActiveStatus(int activeStatus);  // the row
  // The reply of that status with the highest identifier, of any application version.
  std::optional<nlohmann::json> getRemoteConfigUsingIdentifierWithActiveStatus(int activeStatus);
  std::optional<nlohmann::json> getRemoteConfigDicStrUSingIdentifierWithActiveStatus(int activeStatus);  // the row
  // Exactly one row has the identifier.
  bool checkRemoteConfigWithIdentifier(double identifier);
  // Gives the identifier's row the status and deletes the other rows of that status; false,
  // changing nothing, when no row has the identifier.
  bool doUpdateRemoteConfigWithIdentifier(double identifier, int activeStatus);
  // The same, then deletes every row of `deleteAfterUpdate`.
  bool doUpdateRemoteConfigWithIdentifier(double identifier, int activeStatus, int deleteAfterUpdate);
  // doUpdateRemoteConfigWithIdentifier when exactly one row has the identifier.
  bool updateRemoteConfigWithIdentifier(double identifier, int activeStatus);
  // The ready reply with the highest identifier becomes the only active one; every other ready
  // row goes. False, changing nothing, without a ready reply.
  bool updateRemoteConfigReadyToActiveWithIdentifier();
  // Every row of the identifier, whatever the status.
  bool deleteRemoteConfigWichIdentifier(double identifier, int activeStatus);

  // The numbers of an exposure-report state row: times in milliseconds since 1970, the interval in
  // seconds.
  struct ABReportState {
    double identifier = 0;
    double lastSuccessTime = 0;
    double lastSuccessTimeCount = -1;
    double lastFailTime = -1;
    double lastFailTimeCount = -1;
    double getConfigTime = 0;
    double reportInterval = kReportInterval;
  };

  // Exposure-report state; `tableName` must be kABConfigTable, the model an object and the report
  // id not empty.
  bool checkABRemoteConfigWithTableName(const std::string& tableName, const std::string& reportId);
  bool saveABRemoteConfigWithTableName(const std::string& tableName, const nlohmann::json& model,
                                       const std::string& reportId, const ABReportState& state);
  // Rewrites only the time and count columns of the report id's row.
  bool updateABRemoteConfigWithTableName(const std::string& tableName, const nlohmann::json& model,
                                         const std::string& reportId, const ABReportState& state);
  bool deleteABRemoteConfigWithTableName(const std::string& tableName, const std::vector<std::string>& reportIds);
  std::vector<nlohmann::json> getABConfigFromTableName(const std::string& tableName);
  std::vector<nlohmann::json> getABRemoteConfig();
  // Updates the report id's row, or inserts one; the counts and the failure time are -1.
  bool saveABRemoteConfigWithModel(const nlohmann::json& model, const std::string& reportId, double identifier,
                                   double lastSuccessTime, double getConfigTime, double reportInterval);

  // Failed reports, oldest first; several may share a report id.
  std::vector<FailedReport> getFailedABRemoteConfig();
  bool saveFailedABRemoteConfigWithReportJson(std::string_view reportJson, const std::string& reportId);
  // Every stored failure, or only those up to the row `throughRowId` (the ones a resend read), so
  // that failures stored meanwhile stay.
  bool deleteFailedABRemoteConfig(std::optional<std::int64_t> throughRowId = std::nullopt);

  // Nothing after closeDataBase.
  std::shared_ptr<OLRemoteConfigDatabaseQueue> dbQueue() const;
  std::filesystem::path dbPath() const;

 private:
  static constexpr const char* kRepliesTable = "remoteConfigTable";

  using Work = std::function<bool(internal::StoreSession& session)>;
  // Runs `work` in one transaction, rolled back unless it answers true; true when it answered
  // true and the transaction was committed. Then mends what the statements found.
  bool inTransaction(const Work& work);
  // Runs `work` on the queue without a transaction, then mends what the statements found.
  bool inDatabase(const Work& work);
  // The queue of the checked file; nothing when the file cannot be opened. Requires mutex_.
  std::shared_ptr<OLRemoteConfigDatabaseQueue> openedQueueLocked();
  // Before the file is replaced: closes the queue, and forgets which configuration was fetched
  // (forgetFetchedConfiguration), since its reply goes with the file. Requires mutex_.
  void closeForReplacementLocked();
  // Replaces a damaged file, or removes the rows left out, as the statements on `queue` found.
  // A removed reply is forgotten as fetched.
  void mend(const std::shared_ptr<OLRemoteConfigDatabaseQueue>& queue, internal::StoreFindings findings);
  // Replaces the file that `queue` opened, unless another caller replaced it already.
  void replaceDamaged(const std::shared_ptr<OLRemoteConfigDatabaseQueue>& queue, const foundation::Error& why);

  mutable std::mutex mutex_;
  std::shared_ptr<OLRemoteConfigDatabaseQueue> dbQueue_;  // guarded by mutex_
  std::filesystem::path dbPath_;                          // guarded by mutex_
  std::unique_ptr<internal::StoreFile> file_;             // guarded by mutex_
};

}  // namespace olcommon
