/*
 * Turns one database value into a bound SQLite parameter or into readable text. Both ways visit
 * the variant with one handler for each kind of value, so a kind that no handler accepts does not
 * compile. Dates go through the same conversion to seconds in both.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/ValueBinding.h"

#include <sstream>

namespace olcommon::internal {
namespace {

// Fractions of a second are kept, and a date before 1970 gives a negative number.
double secondsSince1970(const OLRemoteConfigDBDate& date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

// Joins the lambdas into one overload set. The using line is needed because a call looked up in
// several base classes would otherwise be ambiguous.
template <class... Handlers>
struct ValueVisitor : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
ValueVisitor(Handlers...) -> ValueVisitor<Handlers...>;

}  // namespace

void bindRemoteConfigValue(sqlite3_stmt* statement, int index, const OLRemoteConfigDBValue& value) {
  std::visit(ValueVisitor{
                 [&](std::monostate) { sqlite3_bind_null(statement, index); },
                 [&](std::int64_t number) { sqlite3_bind_int64(statement, index, number); },
                 [&](double number) { sqlite3_bind_double(statement, index, number); },
                 [&](const std::string& text) {
                   // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `value` may
                   // go before the statement runs. The explicit length keeps text after an
                   // embedded zero byte.
                   sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                 },
                 [&](const OLRemoteConfigDBData& data) {
                   // A zero-length blob, not NULL, even for no bytes.
                   static const std::uint8_t none = 0;
                   // An empty container's data() may be null, and SQLite binds a null pointer as
                   // NULL whatever length comes with it.
                   sqlite3_bind_blob64(statement, index, data.empty() ? &none : data.data(), data.size(),
                                       SQLITE_TRANSIENT);
                 },
                 [&](const OLRemoteConfigDBDate& date) { sqlite3_bind_double(statement, index, secondsSince1970(date)); },
             },
             value);
}

std::string remoteConfigValueText(const OLRemoteConfigDBValue& value) {
  return std::visit(ValueVisitor{
                        [](std::monostate) -> std::string { return "<null>"; },
                        [](std::int64_t number) { return std::to_string(number); },
                        [](double number) {
                          // A stream drops trailing zeros and keeps six significant digits, so 1.5
                          // reads "1.5". A date goes through std::to_string instead, and 1.5
                          // seconds reads "1.500000".
                          std::ostringstream text;
                          text << number;
                          return text.str();
                        },
                        [](const std::string& text) { return text; },
                        [](const OLRemoteConfigDBData& data) { return std::to_string(data.size()) + " bytes"; },
                        [](const OLRemoteConfigDBDate& date) { return std::to_string(secondsSince1970(date)); },
                    },
                    value);
}

std::string remoteConfigValueTrace(const OLRemoteConfigDBValue& value) {
  // Blobs are picked out first for their own prefix; remoteConfigValueText alone would give "3
  // bytes" for three bytes.
  if (const auto* data = std::get_if<OLRemoteConfigDBData>(&value)) return "data: " + std::to_string(data->size()) + " bytes";
  return "obj: " + remoteConfigValueText(value);
}

}  // namespace olcommon::internal
