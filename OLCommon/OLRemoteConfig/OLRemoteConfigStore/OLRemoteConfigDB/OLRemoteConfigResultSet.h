#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "platform/foundation/Error.h"

namespace objc {
class Object;
}

namespace olcommon {

class OLRemoteConfigDatabase;
class OLRemoteConfigStatement;

// The rows of one query of an OLRemoteConfigDatabase, read one at a time with next(). The database
// tracks the set until it closes: at the end of the rows, on a step failure, by close(), with the
// object, or when the database closes (which also ends the set's link to it). Columns are read by
// index (from 0) or by name (any case); reading out of range, a missing name or a NULL column gives
// nothing (or 0), never a failure. Used on the database's thread only.
class OLRemoteConfigResultSet {
 public:
  ~OLRemoteConfigResultSet();
  OLRemoteConfigResultSet(const OLRemoteConfigResultSet&) = delete;
  OLRemoteConfigResultSet& operator=(const OLRemoteConfigResultSet&) = delete;

  // Steps to the next row: true with a row; false at the end or on a failure, which also close the
  // set. nextWithError tells the failure (domain kOLRemoteConfigDatabaseErrorDomain).
  bool next();
  foundation::Result<bool> nextWithError();
  // Whether the connection's last step produced a row.
  bool hasAnotherRow() const;
  // Harmless when already closed.
  void close();

  // Nothing after close().
  const OLRemoteConfigStatement* statement() const { return statement_.get(); }
  const OLRemoteConfigDatabase* parentDB() const { return parentDB_; }
  const std::string& query() const { return query_; }
  void setQuery(std::string query) { query_ = std::move(query); }

  int columnCount() const;
  // -1, with a logged warning, for a name no column has.
  int columnIndexForName(std::string_view name);
  std::optional<std::string> columnNameForIndex(int index) const;
  // Lower-case column name -> index.
  const std::map<std::string, int>& columnNameToIndexMap();

  std::int32_t intForColumnIndex(int index) const;
  std::int64_t longForColumnIndex(int index) const;
  std::int64_t longLongIntForColumnIndex(int index) const { return longForColumnIndex(index); }
  std::uint64_t unsignedLongLongIntForColumnIndex(int index) const;
  bool boolForColumnIndex(int index) const { return intForColumnIndex(index) != 0; }
  double doubleForColumnIndex(int index) const;
  std::optional<std::string> stringForColumnIndex(int index) const;
  // With the database's date format, the column's text read through it; else seconds since 1970.
  std::optional<OLRemoteConfigDBDate> dateForColumnIndex(int index) const;
  // A copy of the blob; nothing for NULL or a zero-length blob.
  std::optional<OLRemoteConfigDBData> dataForColumnIndex(int index) const;
  // The blob in SQLite's buffer, valid until the next step.
  std::optional<std::span<const std::uint8_t>> dataNoCopyForColumnIndex(int index) const;
  // SQLite's text, valid until the next step; null for NULL or out of range.
  const char* UTF8StringForColumnIndex(int index) const;
  // By the column's type: blob, double, integer or text; std::monostate for NULL and for a
  // zero-length blob; nothing out of range.
  std::optional<OLRemoteConfigDBValue> objectForColumnIndex(int index) const;
  bool columnIndexIsNull(int index) const;

  std::int32_t intForColumn(std::string_view name) { return intForColumnIndex(columnIndexForName(name)); }
  std::int64_t longForColumn(std::string_view name) { return longForColumnIndex(columnIndexForName(name)); }
  std::int64_t longLongIntForColumn(std::string_view name) { return longForColumn(name); }
  std::uint64_t unsignedLongLongIntForColumn(std::string_view name) {
    return unsignedLongLongIntForColumnIndex(columnIndexForName(name));
  }
  bool boolForColumn(std::string_view name) { return boolForColumnIndex(columnIndexForName(name)); }
  double doubleForColumn(std::string_view name) { return doubleForColumnIndex(columnIndexForName(name)); }
  std::optional<std::string> stringForColumn(std::string_view name) {
    return stringForColumnIndex(columnIndexForName(name));
  }
  std::optional<OLRemoteConfigDBDate> dateForColumn(std::string_view name) {
    return dateForColumnIndex(columnIndexForName(name));
  }
  std::optional<OLRemoteConfigDBData> dataForColumn(std::string_view name) {
    return dataForColumnIndex(columnIndexForName(name));
  }
  std::optional<std::span<const std::uint8_t>> dataNoCopyForColumn(std::string_view name) {
    return dataNoCopyForColumnIndex(columnIndexForName(name));
  }
  const char* UTF8StringForColumn(std::string_view name) { return UTF8StringForColumnIndex(columnIndexForName(name)); }
  std::optional<OLRemoteConfigDBValue> objectForColumn(std::string_view name) {
    return objectForColumnIndex(columnIndexForName(name));
  }
  bool columnIsNull(std::string_view name) { return columnIndexIsNull(columnIndexForName(name)); }
  // Subscripts: by index, objectForColumnIndex; by name, objectForColumn.
  std::optional<OLRemoteConfigDBValue> operator[](int index) const { return objectForColumnIndex(index); }
  std::optional<OLRemoteConfigDBValue> operator[](std::string_view name) { return objectForColumn(name); }

  // The current row keyed by the column names as SQLite gives them; nothing, with a logged
  // warning, when there is no row.
  std::optional<OLRemoteConfigDBRow> resultDictionary() const;
  // The same keyed by lower-case names.
  std::optional<OLRemoteConfigDBRow> resultDict();
  // Sends the object "setValue:forKey:" with each column's text and name, NULL columns skipped;
  // nothing when it does not answer that selector.
  void kvcMagic(const std::shared_ptr<objc::Object>& object) const;

 private:
  friend class OLRemoteConfigDatabase;
  // Marks the statement in use.
  OLRemoteConfigResultSet(std::shared_ptr<OLRemoteConfigStatement> statement, OLRemoteConfigDatabase* parentDB);
  bool inRange(int index) const;
  // Whether a row is current; logs when not.
  bool rowHasColumns() const;
  foundation::Error stepError(int status, std::source_location where = std::source_location::current()) const;

  std::shared_ptr<OLRemoteConfigStatement> statement_;
  OLRemoteConfigDatabase* parentDB_;
  std::string query_;
  std::optional<std::map<std::string, int>> columnNameToIndexMap_;
};

}  // namespace olcommon
