#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace olcommon::testing {

// A library on a fresh device, whose system log the database layer writes to, and a temporary
// directory for database files.
class RemoteConfigDBTest : public LibraryTest {
 protected:
  std::string pathOf(std::string_view name) const { return (directory_ / name).string(); }

  // An open database on the file `name` of the temporary directory.
  std::unique_ptr<OLRemoteConfigDatabase> openDatabase(std::string_view name = "test.db") const {
    auto db = OLRemoteConfigDatabase::databaseWithPath(pathOf(name));
    if (!db->open()) ADD_FAILURE() << "cannot open " << name;
    return db;
  }

  // Runs `sql` and fails the test when it fails.
  static void run(OLRemoteConfigDatabase& db, std::string_view sql, const OLRemoteConfigDBArguments& arguments = {}) {
    foundation::Result<void> done = db.executeUpdate(sql, arguments);
    if (!done) ADD_FAILURE() << sql << ": " << done.error().localizedDescription;
  }

  // The first column of the first row as text; nothing without a row or for NULL.
  static std::optional<std::string> firstText(OLRemoteConfigDatabase& db, std::string_view sql,
                                              const OLRemoteConfigDBArguments& arguments = {}) {
    auto rows = db.executeQuery(sql, arguments);
    if (!rows || !rows.value()->next()) return std::nullopt;
    return rows.value()->stringForColumnIndex(0);
  }

  std::size_t linesContaining(std::string_view text) const {
    const std::vector<std::string> lines = systemLines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != line.npos; }));
  }

  foundation::testing::TemporaryDirectory directory_;
};

}  // namespace olcommon::testing
