/*
 * Judges rows read from the store against fixed lists of columns and answers with the first fault
 * found, in words, or with nothing. rowDamage picks the list by table name, checks the columns
 * common to the known tables, then the table's own. Each value passes through valueDamage, and
 * texts go on to textDamage, which may parse them as JSON. No state is kept, so the answer depends
 * only on the table name and the row.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRowRules.h"

#include <span>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "platform/foundation/Utf8.h"

namespace olcommon::internal {
namespace {

// What a column holds. Any column may be NULL unless it is one the store reads and needs.
enum class Holds {
  text,
  number,
  // Zero passes.
  nonNegative,
  // Zero does not pass.
  positive,
  identifier,  // a number, not NULL
  reportId,    // text, neither NULL nor empty
  object,      // the text of a JSON object, not NULL
  report,      // the text of an exposure report, not NULL
};

struct Column {
  std::string_view name;
  Holds holds;
};

// Checked for each known table before its own columns. NULL is fine here; a number or a blob is
// not.
constexpr Column kNeverWritten[] = {
    {"version_number", Holds::text}, {"update_time", Holds::text}, {"update_type", Holds::text}};

// Only jsonStr is indispensable: a row with NULL in the other columns can still be used.
constexpr Column kDefaultsColumns[] = {
    {"appVersion", Holds::text}, {"originStr", Holds::text}, {"jsonStr", Holds::object}, {"checkSum", Holds::text}};

// A reply needs its object and its identifier, since replies are found and ordered by identifier.
constexpr Column kRepliesColumns[] = {
    {"appVersion", Holds::text},  {"originStr", Holds::text},   {"jsonStr", Holds::object},
    {"checkSum", Holds::text},    {"activeType", Holds::number}, {"activeTs", Holds::number},
    {"beginTs", Holds::number},   {"endTs", Holds::number},     {"identifier", Holds::identifier}};

// The ranges differ by column: -1 is refused in lastSuccessTime but passes in lastFailTime, and 0
// is refused in reportInterval.
constexpr Column kExposureColumns[] = {
    {"appVersion", Holds::text},          {"reportId", Holds::reportId},
    {"identifier", Holds::number},        {"model", Holds::object},
    {"lastSuccessTime", Holds::nonNegative}, {"lastSuccessTimeCount", Holds::number},
    {"lastFailTime", Holds::number},      {"lastFailTimeCount", Holds::number},
    {"getConfigTime", Holds::number},     {"reportInterval", Holds::positive}};

constexpr Column kFailedReportColumns[] = {
    {"appVersion", Holds::text}, {"reportId", Holds::reportId}, {"reportJson", Holds::report}};

struct Table {
  std::string_view name;
  std::span<const Column> columns;
};

// A table that is not listed here is not judged, so all its rows pass.
constexpr Table kTables[] = {{"defaultsConfigTable", kDefaultsColumns},
                             {"remoteConfigTable", kRepliesColumns},
                             {"abConfigTable", kExposureColumns},
                             {"abConfigFailedTable", kFailedReportColumns}};

// A new text kind of Holds must be added here, or valueDamage would demand a number from its
// column.
bool isText(Holds holds) {
  return holds == Holds::text || holds == Holds::reportId || holds == Holds::object || holds == Holds::report;
}

// A kind that is not named here counts as required, and NULL in its column makes the row unusable.
bool mayBeNull(Holds holds) {
  return holds == Holds::text || holds == Holds::number || holds == Holds::nonNegative || holds == Holds::positive;
}

// The members of a report the reporter makes: clientTs, key, value, expId and groupId always; appkey
// and olid when known. Members a newer build adds are let be.
bool isExposureReport(const nlohmann::json& report) {
  // contains comes first because at throws on a missing member.
  const auto number = [&](const char* name) { return report.contains(name) && report.at(name).is_number(); };
  const auto textUnlessAbsent = [&](const char* name) { return !report.contains(name) || report.at(name).is_string(); };
  // value may be of any JSON type but null.
  return number("clientTs") && report.contains("key") && report.at("key").is_string() && report.contains("value") &&
         !report.at("value").is_null() && number("expId") && number("groupId") && textUnlessAbsent("appkey") &&
         textUnlessAbsent("olid");
}

std::optional<std::string> textDamage(const std::string& name, Holds holds, const std::string& text) {
  // The size is compared first, so an oversized text is never scanned or parsed.
  if (text.size() > kLargestStoredText) return name + " is longer than any answer the network takes";
  if (!foundation::isValidUtf8(text)) return name + " is not UTF-8 text";
  if (holds == Holds::reportId && text.empty()) return name + " is empty";
  if (holds == Holds::object || holds == Holds::report) {
    std::optional<nlohmann::json> object = storedObject(text);
    if (!object) return name + " is no JSON object";
    // The object parsed above is reused, so the report's members are checked without a second
    // parse.
    if (holds == Holds::report && !isExposureReport(*object)) return name + " is no exposure report";
  }
  return std::nullopt;
}

std::optional<std::string> valueDamage(const Column& column, const OLRemoteConfigDBValue& value) {
  const std::string name(column.name);
  if (std::holds_alternative<std::monostate>(value)) {
    if (mayBeNull(column.holds)) return std::nullopt;
    return name + " is NULL";
  }
  if (isText(column.holds)) {
    const auto* text = std::get_if<std::string>(&value);
    // SQLite can hold a value of another type in a text column, so the type is checked per value.
    return text ? textDamage(name, column.holds, *text) : name + " holds no text";
  }
  std::optional<double> number;
  // Large integers may lose their last digits as a double, which does not matter: only the sign
  // and zero are tested.
  if (const auto* integer = std::get_if<std::int64_t>(&value)) number = static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value)) number = *real;
  if (!number) return name + " holds no number";
  if (column.holds == Holds::nonNegative && *number < 0) return name + " is negative";
  // The negated form also refuses NaN, for which every comparison is false.
  if (column.holds == Holds::positive && !(*number > 0)) return name + " is not positive";
  return std::nullopt;
}

std::optional<std::string> columnsDamage(std::span<const Column> columns, const OLRemoteConfigDBRow& row) {
  for (const Column& column : columns) {
    auto found = row.find(std::string(column.name));
    // A query may select only some columns, and those it left out are no fault.
    if (found == row.end()) continue;
    if (std::optional<std::string> damage = valueDamage(column, found->second)) return damage;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> rowDamage(std::string_view table, const OLRemoteConfigDBRow& row) {
  for (const Table& known : kTables) {
    if (known.name != table) continue;
    // A fault in the common columns ends the check before the table's own are looked at.
    if (std::optional<std::string> damage = columnsDamage(kNeverWritten, row)) return damage;
    return columnsDamage(known.columns, row);
  }
  return std::nullopt;
}

}  // namespace olcommon::internal
