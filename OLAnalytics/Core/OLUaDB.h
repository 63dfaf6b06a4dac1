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

namespace olanalytics {

namespace internal {
struct UaDBConnections;
struct Deletion;
}

// One row read back: a JSON object whose keys are always all present (an empty text for NULL, for
// what does not decrypt and for what a report cannot use).
using StoreRow = nlohmann::json;
using StoreRows = std::vector<StoreRow>;

// One event row to insert: session id, event id, event content (JSON text) and kind ("ekv", "gkv").
struct EventRow {
  std::string sessionId;
  std::string eventId;
  std::string event;
  std::string type;
};

// The extra columns written with a session's end: JSON texts of the super properties and the
// pre-properties (nothing when there are none) and of the run-time dictionary.
struct SessionEndColumns {
  std::optional<std::string> superProperties;  // __sp
  std::optional<std::string> preProperties;    // __pp
  std::string runTime;                          // __rt
};

// The analytics store "ua.db": sessions with their page lists ("__sd"), session starts ("__st"),
// events ("__et") and errors ("__er") not yet reported. Event ids, event contents and kinds, error
// texts and the page and location lists are stored AES-128 encrypted in Base64 with the store key
// (olcommon::OLStoreCipher); without key material no row with such a column is stored. At each
// open the stored key is checked and, when it changed, sessions, events and errors go ("__st"
// stays).
//
// Reads answer what a report can use. An encrypted column that does not decrypt (as without key
// material) and a column whose content a report cannot use read as empty; a session so is still
// reported. A row that cannot be read, or cannot be sent without such a column (an event without
// its session, event object or kind, an error without its object, either longer than any report
// can hold), or that has no version, is damage: left out and removed, with one line for its table.
//
// The file is in WAL mode and has two connections, one for the main thread and one for every other
// thread (the work queue), each opened on first use; each statement is prepared once per
// connection and every value is bound. A file SQLite finds damaged or no database (at open or on
// any statement) is replaced, with its "-wal" and "-shm", by an empty one; so is a link, pipe or
// folder found at open in place of the file or of one beside it (with a line naming it). Any
// other failure (no descriptor, no permission) keeps the file and the next use tries again.
//
// Table names are the four above; any other is refused. Failures come back as errors carrying
// SQLite's extended code; the store logs only what has no caller to tell (opening, adding
// columns). One mutex guards both connections, so any thread may call.
class OLUaDB {
 public:
  static constexpr const char* kSessionTable = "__sd";
  static constexpr const char* kSessionStartTable = "__st";
  static constexpr const char* kEventTable = "__et";
  static constexpr const char* kErrorTable = "__er";

  // Called before each open of a connection; an error it answers is the open's failure. Tests fail
  // chosen opens with it.
  using OpenHook = std::function<foundation::Result<void>(const std::filesystem::path& file)>;

  explicit OLUaDB(std::filesystem::path file, OpenHook beforeOpen = nullptr);
  ~OLUaDB();
  OLUaDB(const OLUaDB&) = delete;
  OLUaDB& operator=(const OLUaDB&) = delete;

  // The store of "ua.db" in the library's directory, kept in the library context.
  static OLUaDB& sharedInstance();

  // Connections.
  // Closes both connections; the next use opens again.
  void closeDB();
  // Closes both connections, removes "ua.db" and its journal files, and opens afresh.
  void resetDB();
  bool existColumnName(const std::string& column, const std::string& table);
  // Maintenance with the store's own statements, on the calling thread's connection. Names must be
  // plain identifiers (letters, digits, "_"); anything else is refused unrun.
  [[nodiscard]] foundation::Result<void> runSql(std::string_view sql);
  // The CREATE statement of the sessions, session starts, events or errors table, under `table`.
  [[nodiscard]] foundation::Result<void> verifySDTableWithName(const std::string& table);
  [[nodiscard]] foundation::Result<void> verifySTTableWithName(const std::string& table);
  [[nodiscard]] foundation::Result<void> verifyETTableWithName(const std::string& table);
  [[nodiscard]] foundation::Result<void> verifyERTableWithName(const std::string& table);
  // "ALTER TABLE table ADD column type".
  [[nodiscard]] foundation::Result<void> alertColumnName(const std::string& column, const std::string& type,
                                                         const std::string& table);
  // The text, or the empty text for null.
  static std::string isHas(const char* text) { return text ? text : ""; }

  // Columns.
  // Base64 of the ciphertext under the store key; nothing without key material.
  std::optional<std::string> AESEncryptData(std::string_view text) const;
  // Empty for empty input, no key material, or what does not decrypt to text.
  std::string AESDecryptData(std::string_view base64) const;
  // The 16 key characters of the current device value; nothing without key material.
  static std::optional<std::string> getAESKey();

  // Writes. Session ids, times and texts are the callers'.
  [[nodiscard]] foundation::Result<void> insertErrorToErTable(const std::string& sid, std::string_view context);
  [[nodiscard]] foundation::Result<void> insertEventToErTable(const std::string& sid, std::string_view eventId,
                                                              std::string_view event, std::string_view type);
  // Every row, in order, in one transaction: all or none.
  [[nodiscard]] foundation::Result<void> insertEventsToEtTable(const std::vector<EventRow>& rows);
  // Updates the start of a closed row with that id and start; else inserts a new open row.
  [[nodiscard]] foundation::Result<void> insertSessionToSdTable(const std::string& sid, const std::string& st);
  // Each first inserts an open row for `sid` with the current time when it has none.
  [[nodiscard]] foundation::Result<void> insertPageToSdTable(const std::string& sid, std::string_view page);
  [[nodiscard]] foundation::Result<void> insertAutoPageToSdTable(const std::string& sid, std::string_view page);
  [[nodiscard]] foundation::Result<void> insertLocationToSdTable(const std::string& sid, std::string_view location);
  // Closes the session's rows; nothing when the session has no row.
  [[nodiscard]] foundation::Result<void> insertSessionEndToSdTable(const std::string& sid, const std::string& et,
                                                                   const SessionEndColumns& columns);
  // Nothing for an empty session id.
  [[nodiscard]] foundation::Result<void> insertSessionToStTable(const std::string& sid, const std::string& st,
                                                                std::string_view property);

  // Deletes. An empty session id means every session where the statement allows it.
  [[nodiscard]] foundation::Result<void> clearDataInTable(std::string_view table, const std::string& sid);
  // Rows of that version and rows without one.
  [[nodiscard]] foundation::Result<void> clearDataInTableWithVersion(std::string_view table,
                                                                     const std::string& version);
  [[nodiscard]] foundation::Result<void> clearDataInTableWithVersion(std::string_view table, const std::string& version,
                                                                     const std::string& sid);
  // Keeps only the open row of `sid`.
  [[nodiscard]] foundation::Result<void> clearSdDataInTable(std::string_view table, const std::string& sid);
  [[nodiscard]] foundation::Result<void> clearAllSdDataInTable(std::string_view table);
  // Closed rows of that version (and session), then always the rows without a version.
  [[nodiscard]] foundation::Result<void> clearSdDataInTableWithVersion(std::string_view table,
                                                                       const std::string& version,
                                                                       const std::string& sid);
  [[nodiscard]] foundation::Result<void> clearStDataInTableWithVersion(std::string_view table,
                                                                       const std::string& version,
                                                                       const std::string& sid);
  // What an envelope of the version took: its errors and events and those of no version, its
  // closed sessions and the sessions of no version. All in one transaction, or none.
  [[nodiscard]] foundation::Result<void> clearReportedRowsWithVersion(const std::string& version);

  // Reads, in the order SQLite yields the rows. Operations taking a version answer no rows for an
  // empty one.
  [[nodiscard]] foundation::Result<std::int64_t> rowCountInTable(std::string_view table);
  // Rows of `sid`; for an empty id the closed rows that have a version.
  [[nodiscard]] foundation::Result<std::int64_t> rowSdCountInTable(std::string_view table, const std::string& sid);
  // {"sessionId", "context"}.
  [[nodiscard]] foundation::Result<StoreRows> loadErTable(const std::string& sid);
  [[nodiscard]] foundation::Result<StoreRows> loadErTableWithVersion(const std::string& version);
  [[nodiscard]] foundation::Result<StoreRows> loadErTableWithVersion(const std::string& version,
                                                                     const std::string& sid);
  // {"sessionId", "context", "type"}.
  [[nodiscard]] foundation::Result<StoreRows> loadEtTable(const std::string& sid);
  [[nodiscard]] foundation::Result<StoreRows> loadEtTableWithVersion(const std::string& version);
  [[nodiscard]] foundation::Result<StoreRows> loadEtTableWithVersion(const std::string& version,
                                                                     const std::string& sid);
  // Closed sessions: {"sessionId", "page", "autopage", "location", "start_time", "end_time"}.
  [[nodiscard]] foundation::Result<StoreRows> loadSdTable(const std::string& sid);
  [[nodiscard]] foundation::Result<StoreRows> loadSdTableWithVersion(const std::string& version);
  // The same plus "sp", "pp" and "rt".
  [[nodiscard]] foundation::Result<StoreRows> loadSdTableWithVersion(const std::string& version,
                                                                     const std::string& sid);
  // {"sessionId", "property", "start_time"}.
  [[nodiscard]] foundation::Result<StoreRows> loadStTableWithVersion(const std::string& version,
                                                                     const std::string& sid);
  // {"sessionId", "page", "autopage"}: the rows of `sid`, open or closed; every closed row for an
  // empty id.
  [[nodiscard]] foundation::Result<StoreRows> loadPageTable(const std::string& sid);
  // The first row's session id; nothing when there is none or it is empty.
  [[nodiscard]] foundation::Result<std::optional<std::string>> loadSdIdTable();
  // The versions that rows of events, errors, closed sessions or session starts carry, each once,
  // in byte order. A row of any table whose version is NULL, empty or no UTF-8 text is never
  // reported: it is damage, removed with a line.
  [[nodiscard]] foundation::Result<std::vector<std::string>> loadVersionsInTables();
  // Whether a closed row has that session id and start.
  [[nodiscard]] foundation::Result<bool> checkBeginSessionExist(const std::string& sid, const std::string& st);

 private:
  // Encrypts the list into a column of the session's row ("__a", "__b" or "__d" by `sql`), making
  // the row first when there is none.
  foundation::Result<void> updateSessionColumn(const char* sql, const std::string& sid, std::string_view list);
  // Runs the deletes, more than one in one transaction: all or none.
  foundation::Result<void> runDeletes(const std::vector<internal::Deletion>& deletions);
  // The rows of a version, and those of none, in the error or event table (of one session for an id).
  static foundation::Result<internal::Deletion> versionDeletion(std::string_view table, const std::string& version,
                                                                const std::string& sid);
  // The closed sessions of a version (of one session for an id), then the sessions of no version.
  static foundation::Result<std::vector<internal::Deletion>> sessionDeletions(std::string_view table,
                                                                              const std::string& version,
                                                                              const std::string& sid);
  foundation::Result<StoreRows> loadSessions(const std::string& sid);
  foundation::Result<bool> checkBeginSessionExistLocked(const std::string& sid, const std::string& st);
  // The CREATE statement of the table at `index` of the four, under `table`.
  foundation::Result<void> verifyTable(std::size_t index, const std::string& table);

  mutable std::mutex mutex_;
  const std::unique_ptr<internal::UaDBConnections> connections_;  // guarded by mutex_
};

}  // namespace olanalytics
