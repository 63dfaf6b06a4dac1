#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLUcDB.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/testing/LibraryTest.h"

namespace olcommon::testing {

// The upload cache of a fresh library context, with rows put in and read back as the envelope
// builder does.
class OLUcDBTest : public LibraryTest {
 protected:
  static OLUcDB& store() { return OLUcDB::sharedInstance(); }
  static bool insert(const std::string& context, const std::string& type = "a", const std::string& path = "") {
    return store().insertToTable(OLUcDB::kCacheTable, context, "{\"h\":1}", type, path, "7.2.5");
  }
  // Contexts in the order the store hands rows back, each row cleared once read.
  static std::vector<std::string> drainContexts() {
    std::vector<std::string> contexts;
    std::string lastId;
    while (std::optional<OLUcDB::CachedRow> row = store().loadEtTable(OLUcDB::kCacheTable)) {
      contexts.push_back(row->context);
      // A row that stays where it was cleared would come back for ever.
      if (row->id == lastId || !store().clearDataInTable(OLUcDB::kCacheTable, row->id)) break;
      lastId = row->id;
    }
    return contexts;
  }
  void tick() { device_->dispatch().runFor(0.001); }
  // The arguments of each line saying that a damaged store was replaced.
  std::vector<nlohmann::json> damageLines() const { return linesOf(internal::kDamagedStoreLine); }
};

}  // namespace olcommon::testing
