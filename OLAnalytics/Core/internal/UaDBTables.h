#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

namespace olanalytics::internal {

// Makes the tables of "ua.db" that the file lacks, then adds the columns an older file lacks.
// Answers what it did, one line each ("makes the table __er", "adds the columns __ve, __sve to
// __et"; the columns of a table it made count in the making). On a failed statement it tells
// `failedAt` the table, the column (nullptr for a table) and the error, then answers the error.
foundation::Result<std::vector<std::string>> completeTables(
    sqlite3* db, const std::function<void(const char* table, const char* column, const foundation::Error&)>& failedAt = nullptr);

}  // namespace olanalytics::internal
