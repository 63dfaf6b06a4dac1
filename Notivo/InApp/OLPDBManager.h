#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Error.h"

struct sqlite3;

namespace olcommon::internal {
class StoreFile;
}

namespace notivo {

inline constexpr const char* kOLPMessageDBName = "OLPMessageDB.sqlite";
inline constexpr const char* kOLPCardCacheTable = "OLPCardCacheTable";
inline constexpr const char* kOLPLaunchCacheTable = "OLPLaunchCacheTable";
inline constexpr const char* kOLPStatisticsTable = "OLPStatisticsTable";
inline constexpr const char* kOLPADMessageStateAvaliable = "kOLPADMessageStateAvaliable";
inline constexpr const char* kOLPADMessageStateRevoke = "kOLPADMessageStateRevoke";

// The store's tables and the statements that make them, in the order they are made.
struct OLPStoreTable {
  const char* name;
  const char* create;
};
inline constexpr OLPStoreTable kOLPStoreTables[] = {
    {kOLPCardCacheTable,
     "CREATE TABLE IF NOT EXISTS OLPCardCacheTable(msg_id text PRIMARY KEY, label text,createtime text,expire_time "
     "text,displaytimes integer,displaytime text,content text,state text,topimageurl text)"},
    {kOLPLaunchCacheTable,
     "CREATE TABLE IF NOT EXISTS OLPLaunchCacheTable(msg_id text PRIMARY KEY, createtime text,expire_time "
     "text,displaytimes integer,displaytime text,content text,state text,topimageurl text,bottomimageurl text)"},
    {kOLPStatisticsTable,
     "CREATE TABLE IF NOT EXISTS OLPStatisticsTable(msg_id text PRIMARY KEY,msg_type integer,num_display "
     "integer,num_open_full integer,num_open_top integer,num_open_bottom integer,num_close integer,num_duration "
     "integer,num_custom integer,flag integer)"},
};

// A value bound to a statement's "?" (texts and integers; SQL text never carries a value).
using OLPSQLValue = std::variant<std::string, std::int64_t>;
// A row: each column's text in table order; NULL reads as "".
using OLPRow = std::vector<std::string>;

// The in-app message store "OLPMessageDB.sqlite": one connection for the process (the library
// context's), used under one mutex by every caller, so the card queue, the main queue and the
// timers' queues may share it. Values are always bound; a table name must be one of the three
// tables, else the call finds nothing and changes nothing. Failed queries give no rows, with an
// error line; a failed statement is the caller's to log.
//
// Damage never stops the store for good (OLCommon/internal/StoreDamage.h): a file SQLite finds
// damaged or no database, at open or on any later statement, or one whose tables lack the
// store's columns, is replaced by an empty store with its three tables, with a line saying why.
// A row that cannot be read or used (internal::rowDamage: a column of another type or not UTF-8,
// NULL in a count, time or state, a state or time that is none, content that is no message) is
// left out of every answer and removed, with a line naming its table; a write that such a row
// makes fail (its id taken) goes in once it is removed.
class OLPDBManager {
 public:
  // The instance of the current library context, made on first use.
  static OLPDBManager& shareDataBaseHandle();
  // "OLPMessageDB.sqlite" in the current device's Documents directory.
  static std::filesystem::path defaultPath();

  OLPDBManager();
  ~OLPDBManager();
  OLPDBManager(const OLPDBManager&) = delete;
  OLPDBManager& operator=(const OLPDBManager&) = delete;

  // Opens (creating) the file and its three tables when no connection is open yet; later calls
  // keep the first one. A damaged file (one SQLite cannot use, of another shape, a link, a
  // directory, a FIFO, or such a thing beside it) is replaced by an empty store, with a line
  // naming it. Every upload flag of "OLPStatisticsTable" starts at 0: no upload outlives its
  // process.
  foundation::Result<void> open(const std::filesystem::path& path);
  // Closes the connection; it is forgotten only when the close succeeds.
  bool closeDB();
  bool isOpen() const;

  // Runs one statement with its values bound in order.
  foundation::Result<void> updateSQL(std::string_view sql, const std::vector<OLPSQLValue>& values = {});
  // Every row the statement yields; none when it fails.
  std::vector<OLPRow> selectMessagesWithSQL(std::string_view sql, const std::vector<OLPSQLValue>& values = {});

  // The first row with that msg_id, or an empty row.
  OLPRow selectObjectWithTableName(std::string_view table, std::string_view msgId);
  // The newest available row by createtime, or an empty row.
  OLPRow selectNewlyWithTableName(std::string_view table);
  std::vector<OLPRow> selectAllWithTableName(std::string_view table);
  // The newest row of the label by createtime, whatever its state, or an empty row.
  OLPRow selectLabelsWithTableName(std::string_view table, std::string_view label);
  // The newest available row of the label by createtime, or an empty row (revoked rows skipped).
  OLPRow selectNewestAvailableWithTableName(std::string_view table, std::string_view label);

  // Whether `table` is one of the store's three tables.
  static bool isStoreTable(std::string_view table);

  // For the statistics upload: in one step under the lock, takes the row when its flag is 0 and
  // one of its seven counters is above 0, setting its flag to 1. Nothing otherwise (a row without
  // counts keeps flag 0, so its later counts go out).
  std::optional<OLPRow> claimStatisticsRow(std::string_view msgId);

 private:
  // Each requires mutex_.
  // Opens the file (olcommon::internal::StoreFile::open) and gives back the uploads of an earlier run.
  foundation::Result<void> openLocked();
  // The rows, the damaged ones removed first when the answer met one.
  std::vector<OLPRow> selectLocked(std::string_view sql, const std::vector<OLPSQLValue>& values);
  // The rows and whether one was left out as damaged.
  std::vector<OLPRow> readLocked(std::string_view sql, const std::vector<OLPSQLValue>& values, bool& metDamage);
  foundation::Result<void> runLocked(std::string_view sql, const std::vector<OLPSQLValue>& values);
  // Hands the error back; a damaged file is replaced and opened again.
  foundation::Error failedLocked(foundation::Error error);
  // Whether any was removed.
  bool removeDamagedRowsLocked();

  struct Close {
    void operator()(sqlite3* connection) const;
  };
  mutable std::mutex mutex_;
  std::unique_ptr<sqlite3, Close> connection_;  // guarded by mutex_
  std::filesystem::path path_;                   // guarded by mutex_; the file of the open
  std::unique_ptr<olcommon::internal::StoreFile> store_;  // guarded by mutex_; opens and mends path_
};

}  // namespace notivo
