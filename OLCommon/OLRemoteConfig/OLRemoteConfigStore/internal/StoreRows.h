#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "OLCommon/internal/StoreDamage.h"
#include "platform/foundation/Error.h"

namespace olcommon {
class OLRemoteConfigDatabase;
}

// Reading and writing rows of the remote configuration's store through its database wrapper.
namespace olcommon::internal {

// One row as a JSON object: integers, doubles and texts as they are, NULL (and blobs) as null.
nlohmann::json rowJSON(const OLRemoteConfigDBRow& row);
// Every row of a query, unjudged; nothing on a failure.
std::optional<std::vector<nlohmann::json>> allRows(OLRemoteConfigDatabase& db, std::string_view sql,
                                                   const OLRemoteConfigDBArguments& arguments = {});
// The member's text when it is a string.
std::optional<std::string> textMember(const std::optional<nlohmann::json>& row, const char* name);
// The JSON object a stored text holds; nothing for anything else.
std::optional<nlohmann::json> storedObject(const std::optional<std::string>& text);
// The damage a failed statement of the store met (the file is damaged or no database), as
// StoreDamage.h counts it; nothing for another failure.
std::optional<foundation::Error> storeDamage(const foundation::Error& error);

// What the statements of one block on the store's queue found, for the store to mend after it:
// damage that replaces the file, and rows left out that are to be removed.
struct StoreFindings {
  std::optional<foundation::Error> damage;
  std::vector<DamagedRows> leftOut;
};

// The store's statements in one block on its database queue. A statement that fails because the
// file is damaged is noted; a read leaves out the rows the store cannot use (StoreRowRules.h) and
// notes them.
class StoreSession {
 public:
  explicit StoreSession(OLRemoteConfigDatabase& db) : db_(db) {}

  bool updated(std::string_view sql, const OLRemoteConfigDBArguments& arguments = {});
  // The first sound row of `table` among those whose ids (_OLRemoteConfigID) a query answers, in
  // its order; nothing without one or on a failure. Rows are read one at a time, so that a query
  // that sorts never copies every large reply.
  std::optional<nlohmann::json> firstRow(std::string_view table, std::string_view idsSql,
                                         const OLRemoteConfigDBArguments& arguments = {});
  // Every sound row; nothing on a failure.
  std::optional<std::vector<nlohmann::json>> allRows(std::string_view table, std::string_view sql,
                                                     const OLRemoteConfigDBArguments& arguments = {});
  // The first column of the first row as an integer; nothing on a failure.
  std::optional<std::int64_t> countOf(std::string_view sql, const OLRemoteConfigDBArguments& arguments);
  OLRemoteConfigDatabase& db() { return db_; }

  StoreFindings takeFindings() { return std::move(findings_); }

 private:
  // Hands each sound row to `take` until it answers false; false when the query failed.
  bool eachSoundRow(std::string_view table, std::string_view sql, const OLRemoteConfigDBArguments& arguments,
                    const std::function<bool(nlohmann::json)>& take);
  void noteFailure(const foundation::Error& error);
  void leaveOut(std::string_view table, std::int64_t rowId, std::string why);

  OLRemoteConfigDatabase& db_;
  StoreFindings findings_;
};

}  // namespace olcommon::internal
