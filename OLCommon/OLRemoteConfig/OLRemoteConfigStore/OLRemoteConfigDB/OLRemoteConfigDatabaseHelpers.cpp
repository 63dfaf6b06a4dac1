// OLRemoteConfigDatabase's file URLs, dates, older busy setting and SQL-function pass-throughs.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "platform/foundation/URLText.h"

namespace olcommon {
namespace {

using internal::remoteConfigDBLog;

constexpr std::string_view kFileScheme = "file://";

// Accepts both cases of letter. -1 marks any other character, which filePathOf uses to refuse a
// malformed escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file://" URL with an empty or "localhost" host, percent-decoded.
std::optional<std::string> filePathOf(std::string_view url) {
  if (!url.starts_with(kFileScheme)) return std::nullopt;
  url.remove_prefix(kFileScheme.size());
  // Only the host name is removed. Its slash stays, so "localhost/tmp/a" becomes the absolute path
  // "/tmp/a".
  if (url.starts_with("localhost/")) url.remove_prefix(std::string_view("localhost").size());
  if (!url.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t at = 0; at < url.size(); ++at) {
    // A query or fragment ends the path. An encoded "%3F" is no end, since it is decoded further
    // down and added as a character.
    if (url[at] == '?' || url[at] == '#') break;
    if (url[at] != '%') {
      path += url[at];
      continue;
    }
    // Both digits must be present. In "/a%2" the percent sign is at 2 and the size is 4, so 4 >= 4
    // refuses it before anything past the end is read.
    if (at + 2 >= url.size() || hexDigit(url[at + 1]) < 0 || hexDigit(url[at + 2]) < 0) return std::nullopt;
    // For "%20" this is 2 * 16 + 0 = 32, a space.
    const char decoded = static_cast<char>(hexDigit(url[at + 1]) * 16 + hexDigit(url[at + 2]));
    // A null byte would end the path early wherever it is passed on as a C string.
    if (decoded == '\0') return std::nullopt;
    path += decoded;
    at += 2;
  }
  return path;
}

// Writes two lines, the calling place and then the message, so a reader of the log can find the
// code that still uses the old setting.
void logObsolete(const std::source_location& where, std::string_view message) {
  remoteConfigDBLog(std::string(where.function_name()) + ":" + std::to_string(where.line()));
  remoteConfigDBLog(message);
}

}  // namespace

std::unique_ptr<OLRemoteConfigDatabase> OLRemoteConfigDatabase::databaseWithURL(std::string_view url) {
  std::optional<std::string> path = filePathOf(url);
  if (!path) return nullptr;
  return databaseWithPath(std::move(path));
}

// The counterpart of filePathOf. A database with no path or an empty one has no file to name and
// gives nullopt.
std::optional<std::string> OLRemoteConfigDatabase::databaseURL() const {
  if (!databasePath_ || databasePath_->empty()) return std::nullopt;
  std::error_code error;
  // A relative path is made absolute first, because the URL has no place for a relative one.
  // Passing `error` reports failure there instead of throwing.
  const std::string path = std::filesystem::absolute(*databasePath_, error).string();
  if (error) return std::nullopt;
  std::string url(kFileScheme);
  // Each part between slashes is encoded on its own so that the slashes themselves stay: "/a b/c"
  // gives "/a%20b" and then "/c". Starting at 1 skips the leading slash. For the last part find
  // returns npos, which min cuts to the path's length, and "<=" lets a trailing slash through as
  // an empty part.
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    url += '/' + foundation::percentEncoded(std::string_view(path).substr(start, end - start));
    start = end + 1;
  }
  return url;
}

int OLRemoteConfigDatabase::busyRetryTimeout(std::source_location where) const {
  logObsolete(where, "OLRemoteConfigDB: busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval");
  return -1;
}

void OLRemoteConfigDatabase::setBusyRetryTimeout(int, std::source_location where) {
  logObsolete(where, "OLRemoteConfigDB: setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:");
}

std::optional<OLRemoteConfigDBDate> OLRemoteConfigDatabase::dateFromString(std::string_view text) const {
  if (!dateFormat_) return std::nullopt;
  return dateFormat_->dateFromString(text);
}

std::optional<std::string> OLRemoteConfigDatabase::stringFromDate(const OLRemoteConfigDBDate& date) const {
  if (!dateFormat_) return std::nullopt;
  return dateFormat_->stringFromDate(date);
}

// bindArguments passes every value through here. Only a date is changed, and only while a date
// format is set; otherwise the value is bound as it is.
OLRemoteConfigDBValue OLRemoteConfigDatabase::storedForm(const OLRemoteConfigDBValue& value) const {
  const auto* date = std::get_if<OLRemoteConfigDBDate>(&value);
  if (!date || !dateFormat_) return value;
  return dateFormat_->stringFromDate(*date);
}

int OLRemoteConfigDatabase::valueType(sqlite3_value* value) { return sqlite3_value_type(value); }

std::int32_t OLRemoteConfigDatabase::valueInt(sqlite3_value* value) { return sqlite3_value_int(value); }

std::int64_t OLRemoteConfigDatabase::valueLong(sqlite3_value* value) { return sqlite3_value_int64(value); }

double OLRemoteConfigDatabase::valueDouble(sqlite3_value* value) { return sqlite3_value_double(value); }

std::optional<OLRemoteConfigDBData> OLRemoteConfigDatabase::valueData(sqlite3_value* value) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
  // The bytes are fetched before their count because fetching can convert the value and so change
  // its length.
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
  if (!bytes || size == 0) return std::nullopt;
  return OLRemoteConfigDBData(bytes, bytes + size);
}

std::optional<std::string> OLRemoteConfigDatabase::valueString(sqlite3_value* value) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  // The explicit length keeps text with null bytes inside whole. A null pointer gives an empty
  // string, so nullopt is left to mean SQL NULL alone.
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

void OLRemoteConfigDatabase::resultNullInContext(sqlite3_context* context) { sqlite3_result_null(context); }

void OLRemoteConfigDatabase::resultInt(std::int32_t value, sqlite3_context* context) { sqlite3_result_int(context, value); }

void OLRemoteConfigDatabase::resultLong(std::int64_t value, sqlite3_context* context) {
  sqlite3_result_int64(context, value);
}

void OLRemoteConfigDatabase::resultDouble(double value, sqlite3_context* context) { sqlite3_result_double(context, value); }

void OLRemoteConfigDatabase::resultData(const OLRemoteConfigDBData& value, sqlite3_context* context) {
  // SQLite turns a null blob pointer into SQL NULL, and data() of an empty vector may be null. The
  // address of this byte makes the result a blob of length zero instead.
  static const std::uint8_t none = 0;
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's bytes may go away after the
  // call.
  sqlite3_result_blob64(context, value.empty() ? &none : value.data(), value.size(), SQLITE_TRANSIENT);
}

void OLRemoteConfigDatabase::resultString(std::string_view value, sqlite3_context* context) {
  sqlite3_result_text64(context, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void OLRemoteConfigDatabase::resultError(std::string_view message, sqlite3_context* context) {
  // SQLite copies the message and sets the code to SQLITE_ERROR; resultErrorCode is the way to
  // report another code.
  sqlite3_result_error(context, message.data(), static_cast<int>(message.size()));
}

void OLRemoteConfigDatabase::resultErrorCode(int code, sqlite3_context* context) { sqlite3_result_error_code(context, code); }

void OLRemoteConfigDatabase::resultErrorNoMemoryInContext(sqlite3_context* context) { sqlite3_result_error_nomem(context); }

void OLRemoteConfigDatabase::resultErrorTooBigInContext(sqlite3_context* context) { sqlite3_result_error_toobig(context); }

}  // namespace olcommon
