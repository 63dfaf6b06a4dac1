// The store's reads and deletes: statements over one of the four tables, values bound.
#include <algorithm>
#include <array>
#include <set>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Core/internal/UaDBConnections.h"
#include "OLAnalytics/Core/internal/UaDBRows.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics {
namespace {

using internal::RowKind;

// A table name is accepted only if it is in this list. loadVersionsInTables also walks it, so a
// table added here is scanned there too and needs a __ve column.
constexpr std::array<std::string_view, 4> kUaDBTables = {OLUaDB::kSessionTable, OLUaDB::kSessionStartTable,
                                                         OLUaDB::kEventTable, OLUaDB::kErrorTable};

// The table's name when it is one of the four; never caller text in a statement otherwise.
foundation::Result<std::string> storeTable(std::string_view table) {
  // SQLite binds values but not identifiers, so the name has to be joined into the statement text.
  // The match is on the whole string: "__et" passes, "__et; DROP TABLE __et" does not.
  if (std::find(kUaDBTables.begin(), kUaDBTables.end(), table) != kUaDBTables.end()) return std::string(table);
  return foundation::Error{"OLUaDBErrorDomain", 2, "no table named '" + std::string(table) + "' in ua.db"};
}

// `sql` with `clause` and the session id bound after the other values, for a non-empty id.
std::string forSession(std::string sql, const std::string& sid, const char* clause, std::vector<std::string>& values) {
  // An empty id means no session filter: both the text and the values stay as they were, and the
  // statement covers all sessions. Otherwise the id goes last, so the clause's ? must be the last
  // placeholder in the finished statement.
  if (sid.empty()) return sql;
  values.push_back(sid);
  return sql + clause;
}

}  // namespace

// Takes mutex_ itself, so the clear methods build their statements first and call this without
// holding the lock.
foundation::Result<void> OLUaDB::runDeletes(const std::vector<internal::Deletion>& deletions) {
  const auto runAll = [&]() -> foundation::Result<void> {
    for (const internal::Deletion& deletion : deletions) {
      // SQLite numbers parameters from 1 and the vector counts from 0, so values[0] is bound to
      // the first ?. The values must stand in the order of the placeholders.
      foundation::Result<void> deleted = connections_->run(deletion.sql, [&](olcommon::internal::SqliteStatement& s) {
        for (std::size_t i = 0; i < deletion.values.size(); ++i) s.bind(static_cast<int>(i + 1), deletion.values[i]);
      });
      // The first failure ends the loop, so later deletions do not run and the caller gets that
      // error.
      if (!deleted) return deleted;
    }
    return {};
  };
  std::lock_guard lock(mutex_);
  // One statement is atomic in SQLite by itself; several need the transaction to count as one
  // change.
  return deletions.size() == 1 ? runAll() : connections_->transaction(runAll);
}

// Filters on __i, the session column of the event and error tables; the two session tables call
// theirs __ii. With an empty id the whole table is emptied.
foundation::Result<void> OLUaDB::clearDataInTable(std::string_view table, const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  std::vector<std::string> values;
  std::string sql = forSession("DELETE FROM " + name.value() + " ", sid, "WHERE __i=? ", values);
  return runDeletes({{std::move(sql), std::move(values)}});
}

// The empty id selects the wider statement of versionDeletion, which also takes rows that carry no
// version.
foundation::Result<void> OLUaDB::clearDataInTableWithVersion(std::string_view table, const std::string& version) {
  return clearDataInTableWithVersion(table, version, "");
}

foundation::Result<void> OLUaDB::clearDataInTableWithVersion(std::string_view table, const std::string& version,
                                                             const std::string& sid) {
  foundation::Result<internal::Deletion> deletion = versionDeletion(table, version, sid);
  if (!deletion) return deletion.error();
  return runDeletes({std::move(deletion).value()});
}

// Keeps just the open rows of `sid`. For "s1", an open s1 row stays, while a closed s1 row and an
// open s2 row both go. The id is bound even when empty; it does not widen the filter as it does in
// the methods built on forSession.
foundation::Result<void> OLUaDB::clearSdDataInTable(std::string_view table, const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  return runDeletes({{"DELETE FROM " + name.value() + " WHERE __ii!=? OR __f IS NOT NULL", {sid}}});
}

// Has no condition, so open sessions are deleted along with closed ones.
foundation::Result<void> OLUaDB::clearAllSdDataInTable(std::string_view table) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  return runDeletes({{"DELETE FROM " + name.value() + "  ", {}}});
}

// sessionDeletions yields two statements, so runDeletes puts them in one transaction: closed rows
// of the version and rows without a version go together or not at all.
foundation::Result<void> OLUaDB::clearSdDataInTableWithVersion(std::string_view table, const std::string& version,
                                                               const std::string& sid) {
  foundation::Result<std::vector<internal::Deletion>> deletions = sessionDeletions(table, version, sid);
  if (!deletions) return deletions.error();
  return runDeletes(deletions.value());
}

// Does not look at __f, and leaves rows with an empty or NULL version alone, unlike
// sessionDeletions.
foundation::Result<void> OLUaDB::clearStDataInTableWithVersion(std::string_view table, const std::string& version,
                                                               const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  // The version goes in first because its placeholder comes first; forSession then appends the id
  // for the second one.
  std::vector<std::string> values = {version};
  std::string sql = forSession("DELETE FROM " + name.value() + " where (__ve = ?) ", sid, " AND (__ii = ?)", values);
  return runDeletes({{std::move(sql), std::move(values)}});
}

// Clears errors, events and closed sessions of one version in a single transaction of four
// statements. Open sessions that have a version stay, and session starts are not touched. value()
// is taken unchecked because a lookup by one of the class's own table names cannot fail.
foundation::Result<void> OLUaDB::clearReportedRowsWithVersion(const std::string& version) {
  std::vector<internal::Deletion> deletions = {versionDeletion(kErrorTable, version, "").value(),
                                               versionDeletion(kEventTable, version, "").value()};
  std::vector<internal::Deletion> sessions = sessionDeletions(kSessionTable, version, "").value();
  deletions.insert(deletions.end(), sessions.begin(), sessions.end());
  return runDeletes(deletions);
}

// Only builds the statement and touches neither the connection nor the lock, so a caller can
// gather several before one runDeletes.
foundation::Result<internal::Deletion> OLUaDB::versionDeletion(std::string_view table, const std::string& version,
                                                               const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  if (sid.empty()) {
    // For version "3.1.0" this removes rows of 3.1.0 and those with '' or NULL, and keeps 3.2.0.
    // NULL needs its own test, since __ve = ? is never true for it.
    return internal::Deletion{"DELETE FROM " + name.value() + " where __ve = ? or __ve='' or __ve is NULL", {version}};
  }
  // Narrowed to one session, the deletion leaves rows without a version in place.
  return internal::Deletion{"DELETE FROM " + name.value() + " where __ve = ?  AND (__i = ?)", {version, sid}};
}

// Splits the work in two: closed rows of the version, optionally of one session, and then rows
// without a version. The second statement ignores `sid` and takes open rows as well.
foundation::Result<std::vector<internal::Deletion>> OLUaDB::sessionDeletions(std::string_view table,
                                                                             const std::string& version,
                                                                             const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  std::vector<std::string> values = {version};
  // forSession may add to `values` while it builds the text, so `values` can be moved into the
  // Deletion only after this call.
  std::string closed = forSession("DELETE FROM " + name.value() + " where ((__ve = ?) AND (__f IS NOT NULL)) ", sid,
                                  " AND (__ii = ?)", values);
  return std::vector<internal::Deletion>{{std::move(closed), std::move(values)},
                                         {"DELETE FROM " + name.value() + " where  __ve='' or __ve is NULL", {}}};
}

foundation::Result<std::int64_t> OLUaDB::rowCountInTable(std::string_view table) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  std::lock_guard lock(mutex_);
  return internal::countRows(*connections_, "SELECT COUNT(*) FROM " + name.value(), {});
}

// The two forms count different things. Without an id it is closed rows with a non-NULL version;
// with one it is every row of that session, open or closed, so two open rows for "s1" give 2.
foundation::Result<std::int64_t> OLUaDB::rowSdCountInTable(std::string_view table, const std::string& sid) {
  foundation::Result<std::string> name = storeTable(table);
  if (!name) return name.error();
  std::lock_guard lock(mutex_);
  if (sid.empty()) {
    return internal::countRows(*connections_,
                               "SELECT COUNT(*) FROM " + name.value() + " WHERE  __f IS NOT NULL AND __ve IS NOT NULL ", {});
  }
  return internal::countRows(*connections_, "SELECT COUNT(*) FROM " + name.value() + " WHERE __ii=? ", {sid});
}

foundation::Result<StoreRows> OLUaDB::loadErTable(const std::string& sid) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> values;
  return internal::loadRows(*connections_, forSession("SELECT * FROM __er ", sid, "WHERE __i=? ", values), values,
                            RowKind::error);
}

foundation::Result<StoreRows> OLUaDB::loadErTableWithVersion(const std::string& version) {
  // An empty version gives an empty success without touching the database. Had it been bound, it
  // would have matched rows stored with an empty __ve.
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  return internal::loadRows(*connections_, "SELECT * FROM __er where __ve = ?", {version}, RowKind::error);
}

// With an empty `sid` this selects the same rows as the overload that takes a version alone.
foundation::Result<StoreRows> OLUaDB::loadErTableWithVersion(const std::string& version, const std::string& sid) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  std::vector<std::string> values = {version};
  return internal::loadRows(*connections_, forSession("SELECT * FROM __er where __ve = ? ", sid, " AND __i=?", values),
                            values, RowKind::error);
}

// Reads across versions, including events stored without one; the versioned overloads cannot
// return those.
foundation::Result<StoreRows> OLUaDB::loadEtTable(const std::string& sid) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> values;
  return internal::loadRows(*connections_, forSession("SELECT * FROM __et ", sid, "WHERE __i=? ", values), values,
                            RowKind::event);
}

foundation::Result<StoreRows> OLUaDB::loadEtTableWithVersion(const std::string& version) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  return internal::loadRows(*connections_, "SELECT * FROM __et where __ve = ?", {version}, RowKind::event);
}

// The version is bound first and the id second, in the order of the placeholders forSession
// leaves.
foundation::Result<StoreRows> OLUaDB::loadEtTableWithVersion(const std::string& version, const std::string& sid) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  std::vector<std::string> values = {version};
  return internal::loadRows(*connections_, forSession("SELECT * FROM __et where __ve = ? ", sid, " AND __i=?", values),
                            values, RowKind::event);
}

// Takes no lock: callers must already hold mutex_, as loadSdTable and checkBeginSessionExist do.
// Both forms return closed sessions only, so an open session looks the same as an absent one.
foundation::Result<StoreRows> OLUaDB::loadSessions(const std::string& sid) {
  if (sid.empty()) return internal::loadRows(*connections_, "SELECT * FROM __sd WHERE  __f IS NOT NULL", {}, RowKind::session);
  return internal::loadRows(*connections_, "SELECT * FROM __sd WHERE __ii=? and __f IS NOT NULL", {sid},
                            RowKind::session);
}

foundation::Result<StoreRows> OLUaDB::loadSdTable(const std::string& sid) {
  std::lock_guard lock(mutex_);
  return loadSessions(sid);
}

foundation::Result<StoreRows> OLUaDB::loadSdTableWithVersion(const std::string& version) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  return internal::loadRows(*connections_, "SELECT * FROM __sd where (__ve = ?) AND (__f IS NOT NULL)", {version},
                            RowKind::session);
}

// Asks for RowKind::sessionWithProperties where the version-only overload asks for
// RowKind::session. The two are therefore not interchangeable, even when `sid` is empty.
foundation::Result<StoreRows> OLUaDB::loadSdTableWithVersion(const std::string& version, const std::string& sid) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  std::vector<std::string> values = {version};
  return internal::loadRows(
      *connections_,
      forSession("SELECT * FROM __sd where ((__ve = ?) AND (__f IS NOT NULL)) ", sid, " AND (__ii=?)", values), values,
      RowKind::sessionWithProperties);
}

// Rows of __st are read whatever their __f holds, unlike those of __sd.
foundation::Result<StoreRows> OLUaDB::loadStTableWithVersion(const std::string& version, const std::string& sid) {
  if (version.empty()) return StoreRows{};
  std::lock_guard lock(mutex_);
  std::vector<std::string> values = {version};
  return internal::loadRows(*connections_, forSession("SELECT * FROM __st where (__ve = ?)  ", sid, " AND (__ii=?)", values),
                            values, RowKind::sessionStart);
}

// Without an id only closed sessions are read; with one, open rows count too, so the pages of a
// session still running can be fetched.
foundation::Result<StoreRows> OLUaDB::loadPageTable(const std::string& sid) {
  std::lock_guard lock(mutex_);
  if (sid.empty()) return internal::loadRows(*connections_, "SELECT * FROM __sd WHERE  __f IS NOT NULL", {}, RowKind::pages);
  return internal::loadRows(*connections_, "SELECT * FROM __sd WHERE __ii=?", {sid}, RowKind::pages);
}

// Looks at a single row, open or closed, with no ORDER BY to fix which one. A failed read comes
// back as an error, distinct from the empty optional that means no id was found.
foundation::Result<std::optional<std::string>> OLUaDB::loadSdIdTable() {
  std::lock_guard lock(mutex_);
  foundation::Result<StoreRows> rows = internal::loadRows(*connections_, "SELECT * FROM __sd limit 1", {}, RowKind::session);
  if (!rows) return rows.error();
  // The emptiness test must come first, because front() needs a row.
  if (rows.value().empty() || rows.value().front()["sessionId"].get<std::string>().empty()) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(rows.value().front()["sessionId"].get<std::string>());
}

// A row whose version cannot head a report is never reported, so it is damage; open sessions are
// judged too, but only closed ones have a version to report.
foundation::Result<std::vector<std::string>> OLUaDB::loadVersionsInTables() {
  std::lock_guard lock(mutex_);
  // The set drops versions repeated across rows and tables and sorts them as text, so "3.10.0"
  // comes before "3.9.0".
  std::set<std::string> versions;
  for (const std::string_view table : kUaDBTables) {
    // Selected as a column rather than used as a WHERE condition, so that open sessions still
    // reach the damage check below. The constant 1 marks every row of the other tables as
    // reportable.
    const std::string reported = table == kSessionTable ? "__f IS NOT NULL" : "1";
    olcommon::internal::DamagedRows damaged{std::string(table)};
    foundation::Result<void> read = connections_->query(
        "SELECT rowid, __ve, " + reported + " FROM " + std::string(table), nullptr,
        [&](const olcommon::internal::SqliteStatement& s) {
          // Column 0 is the rowid, 1 the version and 2 the flag from `reported`. A damaged row
          // returns here, so its version never enters the set.
          if (std::optional<std::string> damage = internal::versionDamage(s, 1)) {
            return damaged.add(s.integerColumn(0), *damage);
          }
          if (s.integerColumn(2) != 0) versions.insert(s.textColumn(1));
        });
    // One unreadable table fails the whole call, and the versions gathered so far are dropped.
    if (!read) return read.error();
    // Rows are collected during the read and removed after it, so the table does not change under
    // a running SELECT.
    connections_->removeDamagedRows(damaged);
  }
  return std::vector<std::string>(versions.begin(), versions.end());
}

// Needs mutex_ held, since it goes through loadSessions. For the same reason only closed sessions
// can match: an open row with this id and start time gives false.
foundation::Result<bool> OLUaDB::checkBeginSessionExistLocked(const std::string& sid, const std::string& st) {
  foundation::Result<StoreRows> rows = loadSessions(sid);
  if (!rows) return rows.error();
  return std::any_of(rows.value().begin(), rows.value().end(),
                     [&](const StoreRow& row) { return row["sessionId"] == sid && row["start_time"] == st; });
}

foundation::Result<bool> OLUaDB::checkBeginSessionExist(const std::string& sid, const std::string& st) {
  std::lock_guard lock(mutex_);
  return checkBeginSessionExistLocked(sid, st);
}

}  // namespace olanalytics
