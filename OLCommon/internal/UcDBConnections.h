#pragma once

#include <filesystem>

#include "OLCommon/OLUcDB.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olcommon {

inline constexpr const char* kCreateCacheTable =
    "CREATE TABLE IF NOT EXISTS __ct (id INTEGER, __c TEXT, __h TEXT, __t TEXT, __s BIGINT, __x TEXT, __y TEXT, "
    "__z TEXT, PRIMARY KEY (id))";

// The two connections of the upload cache and what opens, checks and resets them. Every member
// requires the store's mutex.
struct OLUcDB::Connections {
  explicit Connections(std::filesystem::path file) : file(std::move(file)) {}

  // The calling thread's connection (main thread or any other), opened when absent; nullptr when
  // it cannot be opened.
  sqlite3* handle();
  // Opens the slot: WAL journal, the table, the key check. A file that is damaged or no database
  // is deleted and made again once.
  bool open(internal::SqliteConnection& slot);
  // Logs a failed statement ("analytics_init_error9"); a damaged file is reset.
  void failed(const foundation::Error& error);
  void reset();
  void close();
  // The database file and its "-wal" and "-shm" files.
  void removeFiles();

  const std::filesystem::path file;
  internal::SqliteConnection mainConnection;
  internal::SqliteConnection otherConnection;
};

}  // namespace olcommon
