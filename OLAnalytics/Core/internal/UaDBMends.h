#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "OLCommon/internal/StoreCopy.h"
#include "platform/foundation/Error.h"

namespace olanalytics::internal {

// "ua.db" as the app's next open leaves it, made on a copy so that the store itself stays as it
// is: a write a crash left in its journal rolled back, the tables and columns an older file lacks
// added, then the open's check of the file's pages and shape.
struct MendedUaDB {
  olcommon::internal::StoreCopy copy;
  // What the open mends, one line each, as "makes the table __er".
  std::vector<std::string> mends;
};

// Fails with the damage the open's check finds (olcommon::internal::isDamagedDatabase tells), for
// which the app replaces the store, or with why the copy cannot be made or read.
foundation::Result<MendedUaDB> mendedCopy(const std::filesystem::path& file);

}  // namespace olanalytics::internal
