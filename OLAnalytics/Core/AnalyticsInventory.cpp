/*
 * Builds the text report of an analytics store from a mended copy of its file. A load hook
 * registers the builder with the simulator; a call then checks that the file exists, makes the
 * copy, derives the cipher from the device's stored value and reads three tables. All three are
 * read before any text is written, so an unreadable one gives a single line instead of half a
 * report.
 */
#include "OLAnalytics/Core/AnalyticsInventory.h"

#include "OLAnalytics/Core/internal/UaDBMends.h"
#include "OLAnalytics/Core/internal/UaDBRows.h"
#include "platform/device/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/objc/LoadHook.h"
#include "platform/simulator/AnalyticsReport.h"

namespace olanalytics {
namespace fs = std::filesystem;
namespace {

using olcommon::internal::SqliteStatement;

// Registration hangs on this global object, which nothing else here refers to; it has to stay
// linked in for the registration to happen.
const objc::LoadHook kAnalyticsInventoryLoad([] { simulator::setAnalyticsReport(analyticsInventory); });

// Readable and damaged rows are kept apart, so one bad row costs a line at the end and not the
// whole table.
struct TableRows {
  std::vector<std::pair<StoreRow, std::string>> rows;  // each with its version
  std::vector<std::string> damaged;                    // a line for each row that cannot be read
};

// Every row of a table as the app's reports read it, with its version; without a cipher nothing that
// needs the key is judged. Nothing when the table cannot be read.
std::optional<TableRows> tableRows(sqlite3* db, const char* table, internal::RowKind kind,
                                   const std::optional<olcommon::OLStoreCipher>& cipher) {
  foundation::Result<SqliteStatement> select = SqliteStatement::prepare(db, std::string("SELECT * FROM ") + table);
  if (!select) return std::nullopt;
  TableRows read;
  for (;;) {
    // An error here gives up the whole table, false means the rows are used up, and true that one
    // is ready to be read.
    foundation::Result<bool> row = select.value().step();
    if (!row) return std::nullopt;
    if (!row.value()) return read;
    foundation::Result<StoreRow> columns = cipher ? internal::readRow(kind, select.value(), cipher)
                                                  : internal::readColumns(kind, select.value(), cipher);
    // The row failed to convert, so its first column is taken from the statement to name it, and
    // reading goes on with the next.
    if (!columns) {
      read.damaged.push_back("damaged row " + std::to_string(select.value().integerColumn(0)) + " of " + table + ": " +
                             columns.error().localizedDescription + "\n");
      continue;
    }
    read.rows.emplace_back(std::move(columns).value(), select.value().textColumn(internal::versionPosition(kind)));
  }
}

// Why the store cannot be shown, and what the app does about it.
std::string unreadable(const foundation::Error& error) {
  // Only damage leads to a replaced store, so any other error is reported without saying what the
  // next launch does.
  if (olcommon::internal::isDamagedDatabase(error)) {
    return "ua.db: damaged (" + error.localizedDescription + "); the app's next launch replaces it with an empty store\n";
  }
  return "ua.db: unreadable (" + error.localizedDescription + ")\n";
}

// The key is checked before the value is touched: with one the value must be a JSON string, as get
// throws on other types.
std::string shown(const nlohmann::json& text, bool keyed) {
  if (!keyed) return "(no key)";
  return text.get<std::string>();
}

// With "session" and "sessions", 1 gives "1 session" and 0 gives "0 sessions".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string analyticsInventory(const device::Device& device) {
  const fs::path file = device.libraryPath() / ".ostrel" / "ua.db";
  std::error_code error;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // present and is judged below. A status that cannot be had counts as absent.
  if (!fs::exists(fs::symlink_status(file, error))) return "(no ua.db)\n";
  foundation::Result<internal::MendedUaDB> mended = internal::mendedCopy(file);
  if (!mended) return unreadable(mended.error());
  const std::string deviceValue = foundation::UserDefaults::standard()->stringForKey("olDBKey").value_or("");
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::forDeviceValue(deviceValue);
  const bool keyed = cipher.has_value();
  // Borrowed from the copy inside mended, which must stay alive until the last table is read.
  sqlite3* db = mended.value().copy.db();
  const auto sessions = tableRows(db, "__sd", internal::RowKind::sessionWithProperties, cipher);
  const auto events = tableRows(db, "__et", internal::RowKind::event, cipher);
  const auto errors = tableRows(db, "__er", internal::RowKind::error, cipher);
  if (!sessions || !events || !errors) return "ua.db: unreadable tables\n";

  std::string out = "ua.db: " + counted(sessions->rows.size(), "session", "sessions") + ", " +
                    counted(events->rows.size(), "event", "events") + ", " +
                    counted(errors->rows.size(), "error", "errors") + (keyed ? "" : "  (no store key on this device)") +
                    "\n";
  for (const auto& [row, version] : sessions->rows) {
    const std::string end = row["end_time"].get<std::string>();
    out += "session " + row["sessionId"].get<std::string>() + "  start " + row["start_time"].get<std::string>() +
           "  end " + (end.empty() ? "open" : end) + "  version " + version + "\n";
    for (const char* list : {"page", "autopage"}) {
      // Without a key this is "(no key)", which is not empty, so both list lines appear for each
      // session; with a key, empty lists are left out.
      const std::string pages = shown(row[list], keyed);
      if (!pages.empty()) out += std::string("  ") + (list == std::string("page") ? "pages " : "automatic pages ") + pages + "\n";
    }
    // These two columns are read as plain strings with or without a key, so they do not pass
    // through shown().
    for (const auto& [column, name] : {std::pair{"sp", "super properties "}, std::pair{"pp", "pre-properties "}}) {
      const std::string properties = row[column].get<std::string>();
      if (!properties.empty()) out += std::string("  ") + name + properties + "\n";
    }
  }
  for (const auto& [row, version] : events->rows) {
    out += "event  session " + row["sessionId"].get<std::string>() + "  " + shown(row["type"], keyed) + "  " +
           shown(row["context"], keyed) + "\n";
  }
  for (const auto& [row, version] : errors->rows) {
    out += "error  session " + row["sessionId"].get<std::string>() + "  " + shown(row["context"], keyed) + "\n";
  }
  // Damaged rows are not in the counts above: one bad event among 40 gives "39 events" there and
  // one line here.
  for (const TableRows* table : {&*sessions, &*events, &*errors}) {
    for (const std::string& line : table->damaged) out += line;
  }
  // A mend begins with its verb, such as "makes the table __er", so the prefix turns it into a
  // sentence.
  for (const std::string& mend : mended.value().mends) out += "the app's next launch " + mend + "\n";
  return out;
}

}  // namespace olanalytics
