/*
 * Works out what opening a store file would mend by doing the work on a copy. The copy gets the
 * tables and columns it lacks, is checked against the expected shape, and is then handed back
 * together with the list of mends. Any error on the way ends the attempt without a result.
 */
#include "OLAnalytics/Core/internal/UaDBMends.h"

#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLAnalytics/Core/internal/UaDBTables.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics::internal {
namespace {

std::vector<std::string> journalMends(const olcommon::internal::StoreCopy& copy, const std::filesystem::path& file) {
  const std::string journal = file.filename().string() + "-journal";
  switch (copy.journal()) {
    case olcommon::internal::StoreCopy::Journal::rolledBack:
      // For a file named ua.db the line names ua.db-journal.
      return {"rolls back the unfinished write left in " + journal};
    case olcommon::internal::StoreCopy::Journal::discarded:
      return {"removes " + journal + ", which holds no write to roll back"};
    case olcommon::internal::StoreCopy::Journal::none:
      break;
  }
  return {};
}

}  // namespace

foundation::Result<MendedUaDB> mendedCopy(const std::filesystem::path& file) {
  foundation::Result<olcommon::internal::StoreCopy> copy = olcommon::internal::StoreCopy::of(file);
  if (!copy) return copy.error();
  sqlite3* db = copy.value().db();
  foundation::Result<std::vector<std::string>> made = completeTables(db);
  // A file of another shape fails to be completed with a plain statement error; the check says so.
  if (!made && !olcommon::internal::mayBeShapeFailure(made.error())) return made.error();
  // Runs even when completing the tables failed in a way the shape may explain, so that damage is
  // reported as damage. Only when this check passes does the completing error itself go back.
  if (foundation::Result<void> checked = olcommon::internal::checkStore(db, shapeStatements()); !checked) {
    return checked.error();
  }
  if (!made) return made.error();
  // The journal's mend leads the list because it comes before the tables are touched; the copy is
  // moved out only after this has read it.
  std::vector<std::string> mends = journalMends(copy.value(), file);
  mends.insert(mends.end(), made.value().begin(), made.value().end());
  return MendedUaDB{std::move(copy).value(), std::move(mends)};
}

}  // namespace olanalytics::internal
