#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Ways to damage the library's SQLite stores as a disk, a crash or another program would.
namespace olcommon::testing {

// Runs `sql` on a closed store (creating the file when missing), as another program or a newer
// build would.
inline void changeClosedStore(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);
}

// Replaces a closed store, with its journal files, by a valid SQLite file that `sql` made.
inline void writeForeignStore(const std::filesystem::path& file, const std::string& sql) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  changeClosedStore(file, sql);
}

// Cuts a closed store's file in the middle of its last page (pages of 4,096 bytes).
inline void cutLastPageInHalf(const std::filesystem::path& file) {
  const auto size = std::filesystem::file_size(file);
  ASSERT_EQ(size % 4096, 0u);
  ASSERT_GT(size, 4096u * 2);
  std::filesystem::resize_file(file, size - 4096 / 2);
}

// Statements that leave `table` with an index on `column` whose schema names `other`: a statement
// that uses the index then finds entries without their rows, as SQLite reports of damage.
inline std::vector<std::string> indexThatLosesItsRows(const std::string& table, const std::string& column,
                                                      const std::string& other) {
  return {"CREATE INDEX damaged_index ON " + table + "(" + column + ")", "PRAGMA writable_schema = ON",
          "UPDATE sqlite_schema SET sql = 'CREATE INDEX damaged_index ON " + table + "(" + other +
              ")' WHERE name = 'damaged_index'",
          "PRAGMA writable_schema = RESET"};
}

}  // namespace olcommon::testing
