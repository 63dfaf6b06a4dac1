#pragma once

#include <filesystem>
#include <string>

#include "OLCommon/OLUcDB.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "OLCommon/internal/StoreFile.h"

namespace olcommon {

inline constexpr const char* kCreateCacheTable =
    "CREATE TABLE IF NOT EXISTS __ct (id INTEGER, __c TEXT, __h TEXT, __t TEXT, __s BIGINT, __x TEXT, __y TEXT, "
    "__z TEXT, PRIMARY KEY (id))";
// What makes the file's table: the shape a file must have.
inline const std::string kCacheTableShape[] = {kCreateCacheTable};

// The two connections of the upload cache and what opens, checks and resets them. Every member
// requires the store's mutex.
struct OLUcDB::Connections {
  explicit Connections(std::filesystem::path file);

  // The calling thread's connection (main thread or any other), opened when absent; nullptr when
  // it cannot be opened.
  sqlite3* handle();
  // Opens the slot (internal::StoreFile::open): WAL journal, the table, the file's check, then the
  // key check.
  bool open(internal::SqliteConnection& slot);
  // Logs a failed statement ("analytics_init_error9"); a damaged file is replaced as at open.
  void failed(const foundation::Error& error);
  // Closes both connections, removes the files and opens afresh.
  void reset();
  void close();
  // The database file and its "-wal" and "-shm" files.
  void removeFiles();

  const std::filesystem::path file;
  internal::SqliteConnection mainConnection;
  internal::SqliteConnection otherConnection;
  internal::StoreFile store;
};

}  // namespace olcommon
