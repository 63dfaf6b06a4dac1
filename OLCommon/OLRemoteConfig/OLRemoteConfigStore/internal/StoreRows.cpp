/*
 * Runs the store's SQL and turns rows into JSON, collecting problems instead of mending them.
 * Reads step through eachRow; those of StoreSession that return rows also pass each one through
 * rowDamage, so sound rows reach the caller and the others are noted by table and row id. The free
 * allRows and countOf do not judge rows. Damage and left-out rows gather in findings_ over the
 * session's statements, so takeFindings, which moves them out, belongs after the last of them.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"

#include <algorithm>
#include <type_traits>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRowRules.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon::internal {
namespace {

constexpr const char* kRowIdColumn = "_OLRemoteConfigID";

// Gives nothing when the query did not select the id column or the id is no integer.
std::optional<std::int64_t> rowIdOf(const OLRemoteConfigDBRow& row) {
  auto id = row.find(kRowIdColumn);
  const auto* number = id == row.end() ? nullptr : std::get_if<std::int64_t>(&id->second);
  return number ? std::optional(*number) : std::nullopt;
}

// Hands each row of a query to `take` until it answers false.
foundation::Result<void> eachRow(OLRemoteConfigDatabase& db, std::string_view sql,
                                 const OLRemoteConfigDBArguments& arguments,
                                 const std::function<bool(const OLRemoteConfigDBRow&)>& take) {
  auto rows = db.executeQuery(sql, arguments);
  if (!rows) return rows.error();
  // The set belongs to rows, which must stay alive for the whole loop.
  OLRemoteConfigResultSet& set = *rows.value();
  for (;;) {
    // Three outcomes are kept apart: an error, the end of the rows (false) and a row to read
    // (true).
    foundation::Result<bool> row = set.nextWithError();
    if (!row) return row.error();
    if (!row.value()) return {};
    std::optional<OLRemoteConfigDBRow> columns = set.resultDictionary();
    // Stopping early because take has enough counts as success, just like reaching the end.
    if (columns && !take(*columns)) return {};
  }
}

}  // namespace

nlohmann::json rowJSON(const OLRemoteConfigDBRow& row) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [column, value] : row) {
    // The branch is chosen per held type at compile time. A type added to the value variant
    // becomes null until it is named in the condition.
    object[column] = std::visit(
        [](const auto& held) -> nlohmann::json {
          using Held = std::decay_t<decltype(held)>;
          if constexpr (std::is_same_v<Held, std::int64_t> || std::is_same_v<Held, double> ||
                        std::is_same_v<Held, std::string>) {
            return held;
          } else {
            return nullptr;
          }
        },
        value);
  }
  return object;
}

std::optional<std::vector<nlohmann::json>> allRows(OLRemoteConfigDatabase& db, std::string_view sql,
                                                   const OLRemoteConfigDBArguments& arguments) {
  std::vector<nlohmann::json> objects;
  foundation::Result<void> read = eachRow(db, sql, arguments, [&](const OLRemoteConfigDBRow& row) {
    objects.push_back(rowJSON(row));
    return true;
  });
  // A failure halfway drops the rows already gathered, so a caller never takes a partial list for
  // a full one.
  if (!read) return std::nullopt;
  return objects;
}

// No row, no such member and a member of another type all give nothing, so the result of a read
// can be passed in unchecked.
std::optional<std::string> textMember(const std::optional<nlohmann::json>& row, const char* name) {
  if (!row) return std::nullopt;
  auto found = row->find(name);
  if (found == row->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<nlohmann::json> storedObject(const std::optional<std::string>& text) {
  std::optional<nlohmann::json> value = text ? OLRemoteConfigUtility::JSONValue(*text) : std::nullopt;
  // Valid JSON is not enough: "[1, 2]" gives nothing, while "{}" gives an empty object.
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// Errors of the database wrapper are judged by their code and reworded as damage; a refused
// constraint, for example, gives nothing. Errors of other domains are passed on unchanged if they
// already describe a damaged database.
std::optional<foundation::Error> storeDamage(const foundation::Error& error) {
  if (error.domain == kOLRemoteConfigDatabaseErrorDomain) {
    if (isDamageCode(static_cast<int>(error.code))) return foundDamage(error.localizedDescription);
    return std::nullopt;
  }
  if (isDamagedDatabase(error)) return error;
  return std::nullopt;
}

bool StoreSession::updated(std::string_view sql, const OLRemoteConfigDBArguments& arguments) {
  foundation::Result<void> done = db_.executeUpdate(sql, arguments);
  // The failure is kept in the findings only if it means damage; the caller learns of any failure
  // from the return value.
  if (!done) noteFailure(done.error());
  return done.ok();
}

std::optional<nlohmann::json> StoreSession::firstRow(std::string_view table, std::string_view idsSql,
                                                     const OLRemoteConfigDBArguments& arguments) {
  std::vector<std::int64_t> ids;
  // The ids are all collected before the first row is read, so the sorting query has ended by
  // then.
  foundation::Result<void> listed = eachRow(db_, idsSql, arguments, [&](const OLRemoteConfigDBRow& row) {
    if (std::optional<std::int64_t> id = rowIdOf(row)) ids.push_back(*id);
    return true;
  });
  if (!listed) {
    noteFailure(listed.error());
    return std::nullopt;
  }
  // A table name cannot be bound as a parameter, so it is pasted in and must be one of the store's
  // own. The id is bound.
  const std::string rowSql = "select * from " + std::string(table) + " where " + kRowIdColumn + " = ?";
  std::optional<nlohmann::json> first;
  // With ids 9, 7 and 5 and an unusable row 9, the loop notes 9 as left out, returns row 7 and
  // never reads 5.
  for (auto id = ids.begin(); id != ids.end() && !first; ++id) {
    const bool read = eachSoundRow(table, rowSql, {*id}, [&](nlohmann::json row) {
      first = std::move(row);
      return false;
    });
    // A failed query ends the search, even if later ids might be readable.
    if (!read) return std::nullopt;
  }
  return first;
}

std::optional<std::vector<nlohmann::json>> StoreSession::allRows(std::string_view table, std::string_view sql,
                                                                 const OLRemoteConfigDBArguments& arguments) {
  std::vector<nlohmann::json> rows;
  // Unusable rows are missing from the list without making the call fail; their ids are in the
  // findings.
  const bool read = eachSoundRow(table, sql, arguments, [&](nlohmann::json row) {
    rows.push_back(std::move(row));
    return true;
  });
  if (!read) return std::nullopt;
  return rows;
}

std::optional<std::int64_t> StoreSession::countOf(std::string_view sql, const OLRemoteConfigDBArguments& arguments) {
  std::optional<std::int64_t> count;
  foundation::Result<void> read = eachRow(db_, sql, arguments, [&](const OLRemoteConfigDBRow& row) {
    // Columns are looked up by name in a row, so the first entry is sure to be the wanted one only
    // when the query selects a single column.
    const auto* number = row.empty() ? nullptr : std::get_if<std::int64_t>(&row.begin()->second);
    // A value that is no integer counts as 0, such as the NULL that max() gives for an empty
    // table. A query without any row leaves count empty instead.
    count = number ? *number : 0;
    return false;
  });
  if (!read) noteFailure(read.error());
  return read ? count : std::nullopt;
}

bool StoreSession::eachSoundRow(std::string_view table, std::string_view sql,
                                const OLRemoteConfigDBArguments& arguments,
                                const std::function<bool(nlohmann::json)>& take) {
  foundation::Result<void> read = eachRow(db_, sql, arguments, [&](const OLRemoteConfigDBRow& row) {
    std::optional<std::string> damage = rowDamage(table, row);
    // The answer of take is handed on, so the taker can end the loop.
    if (!damage) return take(rowJSON(row));
    // Without a row id the row is still skipped, but it cannot be noted for removal.
    if (std::optional<std::int64_t> id = rowIdOf(row)) leaveOut(table, *id, std::move(*damage));
    // One unusable row does not stop the read; the next may be sound.
    return true;
  });
  if (!read) noteFailure(read.error());
  return read.ok();
}

void StoreSession::noteFailure(const foundation::Error& error) {
  // The first damage found is kept, and later failures do not replace it.
  if (!findings_.damage) findings_.damage = storeDamage(error);
}

void StoreSession::leaveOut(std::string_view table, std::int64_t rowId, std::string why) {
  // Each table has one entry that gathers its rows, however many statements met them.
  auto rows = std::ranges::find(findings_.leftOut, table, &DamagedRows::table);
  // insert may move the vector's elements, so the iterator it returns is used from here on.
  if (rows == findings_.leftOut.end()) rows = findings_.leftOut.insert(rows, DamagedRows(std::string(table)));
  rows->add(rowId, std::move(why));
}

}  // namespace olcommon::internal
