/*
 * Keeps report times and counts per report id in abConfigTable, and the texts of failed reports in
 * abConfigFailedTable. Writes that carry a model first go through abRow, which checks the
 * arguments and serializes the model, so a refused call never reaches the database. The statements
 * are constants with bound values. Reads hand their result out of the session through a captured
 * optional, which stays empty if the session does not run. Failed reports are read in id order,
 * and a caller passes back the id of the last one read to delete just those.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon {
namespace {

constexpr const char* kFailedReportsTable = "abConfigFailedTable";
constexpr const char* kCountABRows = "SELECT COUNT(*) FROM abConfigTable where reportId = ?";
constexpr const char* kInsertABRow =
    "INSERT INTO abConfigTable "
    "(appVersion,model,reportId,identifier,lastSuccessTime,lastSuccessTimeCount,lastFailTime,lastFailTimeCount,"
    "getConfigTime,reportInterval) VALUES (?,?,?,?,?,?,?,?,?,?)";
// appVersion, model, identifier and reportInterval are left out, so they keep the values of the
// insert. The report id is the last placeholder, after the five numbers.
constexpr const char* kUpdateABRow =
    "UPDATE abConfigTable SET lastSuccessTime = ?,lastSuccessTimeCount = ?,lastFailTime = ?,lastFailTimeCount = "
    "?,getConfigTime = ? where reportId = ?";
constexpr const char* kSelectABRows = "select * from abConfigTable";
constexpr const char* kDeleteABRow = "DELETE FROM abConfigTable where reportId = ?";
constexpr const char* kInsertFailedReport = "INSERT INTO abConfigFailedTable (reportId,reportJson) VALUES (?,?)";
constexpr const char* kSelectFailedReports = "select * from abConfigFailedTable ORDER BY _OLRemoteConfigID";
constexpr const char* kDeleteFailedReports = "delete from abConfigFailedTable";
constexpr const char* kDeleteFailedReportsThrough = "delete from abConfigFailedTable where _OLRemoteConfigID <= ?";

// A caller's table name is only compared with the one constant and never becomes part of a
// statement, so a name that holds SQL is just unequal.
bool isABTable(const std::string& tableName) { return tableName == OLRemoteConfigStore::kABConfigTable; }

// The row to write: its model's text and report id with the numbers.
struct ABRow {
  std::string model;
  std::string reportId;
  OLRemoteConfigStore::ABReportState state;
};

// Nothing unless the table is abConfigTable, the model an object and the report id not empty.
std::optional<ABRow> abRow(const std::string& tableName, const nlohmann::json& model, const std::string& reportId,
                           const OLRemoteConfigStore::ABReportState& state) {
  // Updates pass here too, so they refuse a model that is no object although updateABTimes never
  // writes the model.
  if (!isABTable(tableName) || !model.is_object() || reportId.empty()) return std::nullopt;
  std::optional<std::string> text = OLRemoteConfigUtility::JSONFragment(model);
  if (!text) return std::nullopt;
  return ABRow{*text, reportId, state};
}

bool insertABRow(internal::StoreSession& session, const ABRow& row) {
  return session.updated(kInsertABRow,
                         {OLRemoteConfigUtility::appVersionString(), row.model, row.reportId, row.state.identifier,
                          row.state.lastSuccessTime, row.state.lastSuccessTimeCount, row.state.lastFailTime,
                          row.state.lastFailTimeCount, row.state.getConfigTime, row.state.reportInterval});
}

// An UPDATE that matches no row still succeeds as a statement, so true does not prove that the
// report id was stored.
bool updateABTimes(internal::StoreSession& session, const ABRow& row) {
  return session.updated(kUpdateABRow,
                         {row.state.lastSuccessTime, row.state.lastSuccessTimeCount, row.state.lastFailTime,
                          row.state.lastFailTimeCount, row.state.getConfigTime, row.reportId});
}

}  // namespace

bool OLRemoteConfigStore::checkABRemoteConfigWithTableName(const std::string& tableName, const std::string& reportId) {
  if (!isABTable(tableName) || reportId.empty()) return false;
  // Stays empty if the session does not run or the count fails; the answer is then false, the same
  // as for no row.
  std::optional<std::int64_t> count;
  inDatabase([&](internal::StoreSession& session) {
    count = session.countOf(kCountABRows, {reportId});
    return true;
  });
  return count.value_or(0) >= 1;
}

bool OLRemoteConfigStore::saveABRemoteConfigWithTableName(const std::string& tableName, const nlohmann::json& model,
                                                          const std::string& reportId, const ABReportState& state) {
  std::optional<ABRow> row = abRow(tableName, model, reportId, state);
  // A plain insert: it does not look for a row that already has the report id, as
  // saveABRemoteConfigWithModel does.
  return row && inDatabase([&](internal::StoreSession& session) { return insertABRow(session, *row); });
}

bool OLRemoteConfigStore::updateABRemoteConfigWithTableName(const std::string& tableName, const nlohmann::json& model,
                                                            const std::string& reportId, const ABReportState& state) {
  std::optional<ABRow> row = abRow(tableName, model, reportId, state);
  return row && inDatabase([&](internal::StoreSession& session) { return updateABTimes(session, *row); });
}

bool OLRemoteConfigStore::saveABRemoteConfigWithModel(const nlohmann::json& model, const std::string& reportId,
                                                      double identifier, double lastSuccessTime, double getConfigTime,
                                                      double reportInterval) {
  // The fields not set below keep the defaults of ABReportState, -1 for both counts and for
  // lastFailTime. On an existing row updateABTimes writes them as well, so a repeated save resets
  // those three columns.
  ABReportState state;
  state.identifier = identifier;
  state.lastSuccessTime = lastSuccessTime;
  state.getConfigTime = getConfigTime;
  state.reportInterval = reportInterval;
  std::optional<ABRow> row = abRow(kABConfigTable, model, reportId, state);
  // The look-up and the write in one transaction: one row per report id, whoever else writes.
  return row && inTransaction([&](internal::StoreSession& session) {
           std::optional<std::int64_t> count = session.countOf(kCountABRows, {reportId});
           // A failed count is not taken for zero, because that could insert a second row for a
           // report id that is already stored.
           if (!count) return false;
           return *count >= 1 ? updateABTimes(session, *row) : insertABRow(session, *row);
         });
}

bool OLRemoteConfigStore::deleteABRemoteConfigWithTableName(const std::string& tableName,
                                                            const std::vector<std::string>& reportIds) {
  if (!isABTable(tableName) || reportIds.empty()) return false;
  return inTransaction([&](internal::StoreSession& session) {
    for (const std::string& reportId : reportIds) {
      // An id without a row does not stop the loop; only a failed statement does, and the call
      // then returns false for the whole list.
      if (!session.updated(kDeleteABRow, {reportId})) return false;
    }
    return true;
  });
}

std::vector<nlohmann::json> OLRemoteConfigStore::getABConfigFromTableName(const std::string& tableName) {
  std::optional<std::vector<nlohmann::json>> rows;
  if (isABTable(tableName)) {
    inDatabase([&](internal::StoreSession& session) {
      rows = session.allRows(kABConfigTable, kSelectABRows);
      return true;
    });
  }
  return rows.value_or(std::vector<nlohmann::json>());
}

std::vector<nlohmann::json> OLRemoteConfigStore::getABRemoteConfig() { return getABConfigFromTableName(kABConfigTable); }

std::vector<OLRemoteConfigStore::FailedReport> OLRemoteConfigStore::getFailedABRemoteConfig() {
  std::optional<std::vector<nlohmann::json>> rows;
  inDatabase([&](internal::StoreSession& session) {
    rows = session.allRows(kFailedReportsTable, kSelectFailedReports);
    return true;
  });
  std::vector<FailedReport> reports;
  for (const nlohmann::json& row : rows.value_or(std::vector<nlohmann::json>())) {
    std::optional<std::string> text = internal::textMember(row, "reportJson");
    const nlohmann::json id = row.value("_OLRemoteConfigID", nlohmann::json());
    // A row without a text or an integer id is skipped: lacking the id, a caller could not name it
    // in deleteFailedABRemoteConfig. A missing id column arrives here as JSON null and fails the
    // integer check.
    if (text && id.is_number_integer()) reports.push_back({id.get<std::int64_t>(), *text});
  }
  return reports;
}

bool OLRemoteConfigStore::saveFailedABRemoteConfigWithReportJson(std::string_view reportJson,
                                                                 const std::string& reportId) {
  if (reportId.empty()) return false;
  return inDatabase([&](internal::StoreSession& session) {
    // The text is stored unparsed, and a second report for the same id adds a row instead of
    // replacing the first.
    return session.updated(kInsertFailedReport, {reportId, std::string(reportJson)});
  });
}

// Without a row id all failed reports go. With one, the bound is inclusive: of rows 1, 2 and 3, a
// value of 2 removes 1 and 2 and keeps 3.
bool OLRemoteConfigStore::deleteFailedABRemoteConfig(std::optional<std::int64_t> throughRowId) {
  return inDatabase([&](internal::StoreSession& session) {
    return throughRowId ? session.updated(kDeleteFailedReportsThrough, {*throughRowId})
                        : session.updated(kDeleteFailedReports);
  });
}

}  // namespace olcommon
