/*
 * Steps an SQLite statement and turns the columns of its current row into C++ values.
 * nextWithError does the stepping, and the end of the rows, a failed step and the destructor all
 * go through close(), which lets go of the statement and the database. From then on the column
 * count is 0, so index reads fall into the same out-of-range path as a bad index. Reads by name
 * first become an index through a lower-cased map, then use the index readers.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigStatement.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "platform/objc/Class.h"

namespace olcommon {
namespace {

using internal::remoteConfigDBLog;

std::string lowerCaseColumnName(std::string_view name) {
  std::string lower(name);
  // The lambda takes unsigned char because tolower is undefined for negative values, which UTF-8
  // bytes above 127 are where char is signed.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// The statement must not be null, as it is used without a check. The database is a plain pointer
// that the set does not own.
OLRemoteConfigResultSet::OLRemoteConfigResultSet(std::shared_ptr<OLRemoteConfigStatement> statement,
                                                 OLRemoteConfigDatabase* parentDB)
    : statement_(std::move(statement)), parentDB_(parentDB) {
  statement_->setInUse(true);
}

OLRemoteConfigResultSet::~OLRemoteConfigResultSet() { close(); }

void OLRemoteConfigResultSet::close() {
  // The statement is shared, so dropping the pointer need not destroy it; the reset has to come
  // while the pointer is still held. Both pointers are null afterwards, which makes a second call
  // do nothing.
  if (statement_) statement_->reset();
  statement_.reset();
  if (parentDB_) parentDB_->resultSetDidClose(this);
  parentDB_ = nullptr;
}

bool OLRemoteConfigResultSet::next() {
  foundation::Result<bool> row = nextWithError();
  // `row` by itself only says that the step did not fail; its value says whether there is a row.
  return row && row.value();
}

foundation::Result<bool> OLRemoteConfigResultSet::nextWithError() {
  sqlite3_stmt* statement = statement_ ? statement_->statement() : nullptr;
  // A closed set never reaches SQLite: it reports SQLITE_MISUSE, and stepError then finds no
  // database and answers "parentDB does not exist".
  const int status = statement ? sqlite3_step(statement) : SQLITE_MISUSE;
  if (status == SQLITE_ROW) return true;
  std::optional<foundation::Error> failure;
  // The error is built before close(), because close() resets the statement and clears parentDB_,
  // from which stepError takes the message, path and error.
  if (status != SQLITE_DONE) failure = stepError(status);
  close();
  if (failure) return *failure;
  return false;
}

// `where` defaults to the place of the call, so the busy message names nextWithError and its line,
// not this method.
foundation::Error OLRemoteConfigResultSet::stepError(int status, std::source_location where) const {
  sqlite3* connection = parentDB_ ? parentDB_->sqliteHandle() : nullptr;
  // The connection's message is specific to the failure; without a connection only SQLite's
  // general text for the code is left.
  const std::string detail =
      "(" + std::to_string(status) + ": " + (connection ? sqlite3_errmsg(connection) : sqlite3_errstr(status)) + ")";
  std::vector<std::string> lines;
  if (status == SQLITE_BUSY || status == SQLITE_LOCKED) {
    lines = {std::string(where.function_name()) + ":" + std::to_string(where.line()) + " Database busy (" +
                 (parentDB_ ? parentDB_->databasePath().value_or("(null)") : "(null)") + ")",
             "Database busy"};
  } else if (status == SQLITE_ERROR || status == SQLITE_MISUSE) {
    lines = {"Error calling sqlite3_step " + detail + " rs"};
  } else {
    lines = {"Unknown error calling sqlite3_step " + detail + " rs"};
  }
  // Damage codes skip these log lines, but the caller still gets the error.
  if (!internal::isDamageCode(status)) {
    for (const std::string& line : lines) remoteConfigDBLog(line);
  }
  if (!parentDB_) {
    return foundation::Error{kOLRemoteConfigDatabaseErrorDomain, SQLITE_MISUSE, "parentDB does not exist"};
  }
  return parentDB_->lastError();
}

bool OLRemoteConfigResultSet::hasAnotherRow() const {
  // The code belongs to the connection, not to this set, so ask right after the step. A closed set
  // gives false.
  return parentDB_ && parentDB_->lastErrorCode() == SQLITE_ROW;
}

int OLRemoteConfigResultSet::columnCount() const {
  // Giving 0 for a closed set is what keeps the index readers from using a null statement_, since
  // inRange then refuses every index.
  return statement_ ? sqlite3_column_count(statement_->statement()) : 0;
}

bool OLRemoteConfigResultSet::inRange(int index) const { return index >= 0 && index < columnCount(); }

const std::map<std::string, int>& OLRemoteConfigResultSet::columnNameToIndexMap() {
  // Built on first use and kept, so a map made while the set was open still finds names after
  // close(); the readers then refuse the index.
  if (!columnNameToIndexMap_) {
    columnNameToIndexMap_.emplace();
    // When names differ only in case, the later column wins: for columns "a" and "A" the key "a"
    // maps to 1.
    for (int index = 0; index < columnCount(); ++index) {
      (*columnNameToIndexMap_)[lowerCaseColumnName(sqlite3_column_name(statement_->statement(), index))] = index;
    }
  }
  return *columnNameToIndexMap_;
}

int OLRemoteConfigResultSet::columnIndexForName(std::string_view name) {
  const std::map<std::string, int>& map = columnNameToIndexMap();
  const auto found = map.find(lowerCaseColumnName(name));
  if (found != map.end()) return found->second;
  remoteConfigDBLog("Warning: I could not find the column named '" + std::string(name) + "'.");
  // -1 fails inRange, which is how the by-name readers end up with nothing or 0.
  return -1;
}

std::optional<std::string> OLRemoteConfigResultSet::columnNameForIndex(int index) const {
  if (!inRange(index)) return std::nullopt;
  return sqlite3_column_name(statement_->statement(), index);
}

std::int32_t OLRemoteConfigResultSet::intForColumnIndex(int index) const {
  // SQLite keeps only the low 32 bits of a larger integer: 4294967297 reads as 1. Use
  // longForColumnIndex for such values.
  return inRange(index) ? sqlite3_column_int(statement_->statement(), index) : 0;
}

std::int64_t OLRemoteConfigResultSet::longForColumnIndex(int index) const {
  return inRange(index) ? sqlite3_column_int64(statement_->statement(), index) : 0;
}

std::uint64_t OLRemoteConfigResultSet::unsignedLongLongIntForColumnIndex(int index) const {
  // SQLite integers are signed, so the upper half of the unsigned range is stored as negatives: -1
  // reads as 18446744073709551615.
  return static_cast<std::uint64_t>(longForColumnIndex(index));
}

double OLRemoteConfigResultSet::doubleForColumnIndex(int index) const {
  return inRange(index) ? sqlite3_column_double(statement_->statement(), index) : 0.0;
}

bool OLRemoteConfigResultSet::columnIndexIsNull(int index) const {
  return inRange(index) && sqlite3_column_type(statement_->statement(), index) == SQLITE_NULL;
}

const char* OLRemoteConfigResultSet::UTF8StringForColumnIndex(int index) const {
  if (!inRange(index) || columnIndexIsNull(index)) return nullptr;
  return reinterpret_cast<const char*>(sqlite3_column_text(statement_->statement(), index));
}

std::optional<std::string> OLRemoteConfigResultSet::stringForColumnIndex(int index) const {
  const char* text = UTF8StringForColumnIndex(index);
  if (!text) return std::nullopt;
  // The length is asked for after the text, so that it counts the bytes of the converted UTF-8
  // form. Using it also keeps zero bytes inside the text.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_->statement(), index)));
}

std::optional<OLRemoteConfigDBDate> OLRemoteConfigResultSet::dateForColumnIndex(int index) const {
  if (!inRange(index) || columnIndexIsNull(index)) return std::nullopt;
  if (parentDB_ && parentDB_->hasDateFormatter()) return parentDB_->dateFromString(stringForColumnIndex(index).value_or(""));
  const std::chrono::duration<double> seconds(doubleForColumnIndex(index));
  // The cast drops what the date type cannot hold; 1.5 becomes 1500 ms after the start of 1970.
  return OLRemoteConfigDBDate(std::chrono::duration_cast<OLRemoteConfigDBDate::duration>(seconds));
}

std::optional<std::span<const std::uint8_t>> OLRemoteConfigResultSet::dataNoCopyForColumnIndex(int index) const {
  if (!inRange(index) || columnIndexIsNull(index)) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_->statement(), index));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_->statement(), index));
  // SQLite returns a null pointer for a zero-length blob, so this gives an empty span, while a
  // NULL column gives nothing. dataForColumnIndex treats both as nothing.
  return std::span<const std::uint8_t>(bytes, bytes ? size : 0);
}

std::optional<OLRemoteConfigDBData> OLRemoteConfigResultSet::dataForColumnIndex(int index) const {
  const std::optional<std::span<const std::uint8_t>> bytes = dataNoCopyForColumnIndex(index);
  if (!bytes || bytes->empty()) return std::nullopt;
  return OLRemoteConfigDBData(bytes->begin(), bytes->end());
}

std::optional<OLRemoteConfigDBValue> OLRemoteConfigResultSet::objectForColumnIndex(int index) const {
  if (!inRange(index)) return std::nullopt;
  // The type is read before any value, because SQLite leaves it undefined once a read has
  // converted the column.
  switch (sqlite3_column_type(statement_->statement(), index)) {
    case SQLITE_NULL:
      return OLRemoteConfigDBValue();
    case SQLITE_BLOB: {
      std::optional<OLRemoteConfigDBData> data = dataForColumnIndex(index);
      return data ? OLRemoteConfigDBValue(std::move(*data)) : OLRemoteConfigDBValue();
    }
    case SQLITE_FLOAT:
      return OLRemoteConfigDBValue(doubleForColumnIndex(index));
    case SQLITE_INTEGER:
      return OLRemoteConfigDBValue(longForColumnIndex(index));
    // SQLite has five storage types and the other four are handled above, so this is text.
    default:
      return OLRemoteConfigDBValue(*stringForColumnIndex(index));
  }
}

bool OLRemoteConfigResultSet::rowHasColumns() const {
  // sqlite3_data_count is 0 unless the statement stands on a row, whereas the column count is
  // already known before the first step.
  if (statement_ && sqlite3_data_count(statement_->statement()) > 0) return true;
  remoteConfigDBLog("Warning: There seem to be no columns in this set.");
  return false;
}

std::optional<OLRemoteConfigDBRow> OLRemoteConfigResultSet::resultDictionary() const {
  if (!rowHasColumns()) return std::nullopt;
  OLRemoteConfigDBRow row;
  for (int index = 0; index < columnCount(); ++index) {
    // Columns with the same name share one key, and the later one overwrites the earlier.
    row[sqlite3_column_name(statement_->statement(), index)] = *objectForColumnIndex(index);
  }
  return row;
}

void OLRemoteConfigResultSet::kvcMagic(const std::shared_ptr<objc::Object>& object) const {
  if (!object || !object->respondsToSelector("setValue:forKey:")) return;
  for (int index = 0; index < columnCount(); ++index) {
    // Values are sent as text whatever their stored type, so an integer 42 arrives as "42".
    std::optional<std::string> text = stringForColumnIndex(index);
    if (text) object->perform("setValue:forKey:", {*text, std::string(sqlite3_column_name(statement_->statement(), index))});
  }
}

std::optional<OLRemoteConfigDBRow> OLRemoteConfigResultSet::resultDict() {
  if (!rowHasColumns()) return std::nullopt;
  OLRemoteConfigDBRow row;
  // Columns whose names differ only in case are already merged in the map, so this row can have
  // fewer entries than resultDictionary.
  for (const auto& [name, index] : columnNameToIndexMap()) row[name] = *objectForColumnIndex(index);
  return row;
}

}  // namespace olcommon
