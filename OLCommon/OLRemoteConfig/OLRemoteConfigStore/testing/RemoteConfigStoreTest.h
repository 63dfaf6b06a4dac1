#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace olcommon::testing {

// The text of a failed exposure report as the reporter stores it.
inline std::string storedExposureReport(const std::string& key) {
  return nlohmann::json{{"clientTs", 1}, {"key", key}, {"value", 1}, {"expId", 7}, {"groupId", 2}}.dump();
}

// A library on a fresh device whose application has the short version "1.0", and its store of
// "remoteConfig.db".
class RemoteConfigStoreTest : public LibraryTest {
 protected:
  RemoteConfigStoreTest() { useAppVersion("1.0"); }

  // The application as updated to `version`.
  void useAppVersion(std::string_view version) {
    const nlohmann::json info = {{"CFBundleShortVersionString", version}};
    if (!foundation::writeFileAtomically(bundle_ / "Info.json", info.dump())) ADD_FAILURE() << "no Info.json";
    foundation::Bundle::setMain(bundle_.path());
  }

  static OLRemoteConfigStore& store() { return OLRemoteConfigStore::shareInstance(); }

  std::filesystem::path dbFile() const {
    return device_->libraryPath() / ".ostrel" / "remoteConfig" / "remoteConfig.db";
  }

  // A reply {"cc": [{"k": "color", "v": value}], "ts": ts}.
  static nlohmann::json reply(double ts, const nlohmann::json& value = "blue") {
    return {{"cc", nlohmann::json::array({{{"k", "color"}, {"v", value}}})}, {"ts", ts}};
  }

  // Runs `sql` on the store's own connection; fails the test when it fails.
  static void run(std::string_view sql, const OLRemoteConfigDBArguments& arguments = {}) {
    bool done = false;
    store().dbQueue()->inDatabase([&](OLRemoteConfigDatabase* db) { done = db->executeUpdate(sql, arguments).ok(); });
    if (!done) ADD_FAILURE() << "failed: " << sql;
  }

  // Every row of a query, as JSON objects.
  static nlohmann::json rows(std::string_view sql, const OLRemoteConfigDBArguments& arguments = {}) {
    nlohmann::json all = nlohmann::json::array();
    store().dbQueue()->inDatabase([&](OLRemoteConfigDatabase* db) {
      for (nlohmann::json& row : internal::allRows(*db, sql, arguments).value_or(std::vector<nlohmann::json>())) {
        all.push_back(std::move(row));
      }
    });
    return all;
  }

  // identifier -> activeType of every stored reply, by identifier.
  static nlohmann::json replyStates() {
    nlohmann::json states = nlohmann::json::object();
    for (const nlohmann::json& row : rows("select identifier, activeType from remoteConfigTable")) {
      states[std::to_string(row["identifier"].get<std::int64_t>())] = row["activeType"];
    }
    return states;
  }

  // Makes every insert into `table` fail.
  static void refuseInsertsInto(std::string_view table) {
    run("CREATE TRIGGER refuse_" + std::string(table) + " BEFORE INSERT ON " + std::string(table) +
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  foundation::testing::TemporaryDirectory bundle_;
};

}  // namespace olcommon::testing
