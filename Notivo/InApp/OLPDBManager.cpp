#include "Notivo/InApp/OLPDBManager.h"

#include <array>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "platform/device/Device.h"

namespace notivo {
namespace {

using olcommon::internal::SqliteStatement;

constexpr std::array<std::string_view, 3> kStoreTables = {kOLPCardCacheTable, kOLPLaunchCacheTable, kOLPStatisticsTable};

void bindValues(SqliteStatement& statement, const std::vector<OLPSQLValue>& values) {
  int index = 1;
  for (const OLPSQLValue& value : values) {
    std::visit([&](const auto& v) { statement.bind(index, v); }, value);
    ++index;
  }
}

void removeStoreFiles(const std::filesystem::path& path) {
  internal::removeCachedItem(path);
  for (const char* suffix : olcommon::internal::kDatabaseCompanionSuffixes) internal::removeCachedItem(path.string() + suffix);
}

foundation::Error noDatabase() {
  return foundation::Error{olcommon::internal::kSQLiteErrorDomain, SQLITE_MISUSE, "no open database"};
}

}  // namespace

void OLPDBManager::Close::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

OLPDBManager& OLPDBManager::shareDataBaseHandle() { return olcommon::LibraryContext::current().slot<OLPDBManager>(); }

std::filesystem::path OLPDBManager::defaultPath() {
  return olcommon::LibraryContext::current().device().documentsPath() / kOLPMessageDBName;
}

bool OLPDBManager::isStoreTable(std::string_view table) {
  for (std::string_view known : kStoreTables) {
    if (known == table) return true;
  }
  return false;
}

foundation::Result<void> OLPDBManager::open(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (connection_) return {};
  // A file SQLite cannot use would fail every later open too: the store starts again, empty.
  if (olcommon::internal::hasForeignDatabaseFile(path)) removeStoreFiles(path);
  foundation::Result<void> opened = openLocked(path);
  if (!opened && olcommon::internal::isDamagedDatabase(opened.error())) {
    internal::logPushLine(olcommon::kLogFlagError,
                          "%@ is damaged (%@); it is replaced by an empty store.", path.filename().string(),
                          internal::failureText(opened.error()));
    removeStoreFiles(path);
    opened = openLocked(path);
  }
  return opened;
}

foundation::Result<void> OLPDBManager::openLocked(const std::filesystem::path& path) {
  foundation::Result<olcommon::internal::SqliteConnection> opened = olcommon::internal::openDatabase(path);
  if (!opened) return opened.error();
  // Reading the schema finds a file that is no database.
  foundation::Result<std::int64_t> hasStatistics = olcommon::internal::queryInteger(
      opened.value().get(), "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='OLPStatisticsTable'");
  if (!hasStatistics) return hasStatistics.error();
  connection_.reset(opened.value().release());
  // An upload cut off by the end of an earlier process leaves its row claimed: give it back.
  if (hasStatistics.value() > 0) {
    internal::logStoreResult("give back the uploads of an earlier run",
                             runLocked("update OLPStatisticsTable set flag=0 where flag<>0", {}));
  }
  return {};
}

bool OLPDBManager::closeDB() {
  std::lock_guard lock(mutex_);
  if (!connection_) return true;
  if (sqlite3_close(connection_.get()) != SQLITE_OK) return false;
  (void)connection_.release();
  return true;
}

bool OLPDBManager::isOpen() const {
  std::lock_guard lock(mutex_);
  return connection_ != nullptr;
}

foundation::Result<void> OLPDBManager::updateSQL(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  std::lock_guard lock(mutex_);
  return runLocked(sql, values);
}

std::vector<OLPRow> OLPDBManager::selectMessagesWithSQL(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  std::lock_guard lock(mutex_);
  return selectLocked(sql, values);
}

OLPRow OLPDBManager::selectObjectWithTableName(std::string_view table, std::string_view msgId) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows = selectLocked("SELECT * FROM " + std::string(table) + " where msg_id=?", {std::string(msgId)});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

OLPRow OLPDBManager::selectNewlyWithTableName(std::string_view table) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows = selectLocked(
      "SELECT * FROM " + std::string(table) + " where state = ? order by createtime desc", {kOLPADMessageStateAvaliable});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

std::vector<OLPRow> OLPDBManager::selectAllWithTableName(std::string_view table) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  return selectLocked("SELECT * FROM " + std::string(table) + " ", {});
}

OLPRow OLPDBManager::selectLabelsWithTableName(std::string_view table, std::string_view label) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows =
      selectLocked("SELECT * FROM " + std::string(table) + " where label=? order by createtime desc", {std::string(label)});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

OLPRow OLPDBManager::selectNewestAvailableWithTableName(std::string_view table, std::string_view label) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows =
      selectLocked("SELECT * FROM " + std::string(table) + " where label=? and state=? order by createtime desc",
                   {std::string(label), kOLPADMessageStateAvaliable});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

std::optional<OLPRow> OLPDBManager::claimStatisticsRow(std::string_view msgId) {
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows = selectLocked(
      "SELECT * FROM OLPStatisticsTable where msg_id=? and flag=0 and (num_display>0 or num_open_full>0 or "
      "num_open_top>0 or num_open_bottom>0 or num_close>0 or num_duration>0 or num_custom>0)",
      {std::string(msgId)});
  if (rows.empty()) return std::nullopt;
  foundation::Result<void> claimed = runLocked("update OLPStatisticsTable set flag=1 where msg_id=?", {std::string(msgId)});
  if (!claimed) {
    internal::logStoreFailure("claim counters for an upload", claimed.error());
    return std::nullopt;
  }
  return std::move(rows.front());
}

foundation::Result<void> OLPDBManager::runLocked(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  if (!connection_) return noDatabase();
  return olcommon::internal::execute(connection_.get(), sql,
                                     [&](SqliteStatement& statement) { bindValues(statement, values); });
}

std::vector<OLPRow> OLPDBManager::selectLocked(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  if (!connection_) {
    internal::logStoreFailure("read", noDatabase());
    return {};
  }
  foundation::Result<SqliteStatement> statement = SqliteStatement::prepare(connection_.get(), sql);
  if (!statement) {
    internal::logStoreFailure("read", statement.error());
    return {};
  }
  bindValues(statement.value(), values);
  std::vector<OLPRow> rows;
  for (;;) {
    foundation::Result<bool> row = statement.value().step();
    if (!row) {
      internal::logStoreFailure("read", row.error());
      return {};
    }
    if (!row.value()) return rows;
    OLPRow columns;
    for (int i = 0; i < statement.value().columnCount(); ++i) columns.push_back(statement.value().textColumn(i));
    rows.push_back(std::move(columns));
  }
}

}  // namespace notivo
