#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Error.h"

namespace olcommon {

// The upload cache "uc.db": envelopes kept as rows of the table "__ct" until the device is
// activated, their content and header encrypted with the store key (OLStoreCipher.h). The file is
// in WAL mode and has two connections, one for the main thread and one for every other thread,
// each opened on first use; at each open the stored key is checked and, when it changed, every row
// goes. A damaged file (internal/StoreDamage.h: SQLite finds it corrupt or no database, at open or
// on any statement, it is of another shape, or a link, pipe or folder stands in its place) is
// deleted with its journal files and made afresh, empty, with a line saying why.
//
// The only table is "__ct"; any other name is refused. Values are always bound. Failures are
// logged through the log bridge and answered as false, nothing or 0. One mutex guards both
// connections, so any thread may call.
class OLUcDB {
 public:
  static constexpr const char* kCacheTable = "__ct";

  // One cached envelope, its content and header decrypted.
  struct CachedRow {
    std::string id;  // the row id as decimal text
    std::string context;
    std::string header;
    std::string type;
    std::string path;
    std::string version;
  };

  explicit OLUcDB(std::filesystem::path file);
  ~OLUcDB();
  OLUcDB(const OLUcDB&) = delete;
  OLUcDB& operator=(const OLUcDB&) = delete;

  // The store of "uc.db" in the library's directory.
  static OLUcDB& sharedInstance();

  // SQL text written in the library's own code: only a constant expression makes one, so no text
  // from outside becomes a statement. Values go in as bound parameters ("?").
  class LibrarySql {
   public:
    consteval LibrarySql(const char* text) : text_(text) {}
    std::string_view text() const { return text_; }

   private:
    const char* text_;
  };
  using SqlValue = std::variant<std::int64_t, std::string>;

  // Makes the table when it is missing; false, logged, for another name or when it cannot be made.
  bool verifyCTTableWithName(const std::string& table);
  bool verifySCTTableWithName(const std::string& table) { return verifyCTTableWithName(table); }
  // Runs one statement on the calling thread's connection with `values` bound in order. A failure
  // is logged; a damaged file is reset.
  foundation::Result<void> runSql(LibrarySql sql, const std::vector<SqlValue>& values = {});
  // One row: content and header encrypted, the insertion time in milliseconds. False, storing
  // nothing, without key material or on any SQLite error.
  [[nodiscard]] bool insertToTable(const std::string& table, std::string_view context, std::string_view header,
                                   const std::string& type, const std::string& path, const std::string& version);
  // The oldest row (by insertion time, then id); nothing when there is none or on an error. A row
  // that cannot be replayed (a column that is no text or not UTF-8, content or header that does not
  // decrypt to text) is damage: it is removed, with a line, and the next one is read.
  std::optional<CachedRow> loadEtTable(const std::string& table);
  // The row with that id; every row for an empty id.
  bool clearDataInTable(const std::string& table, const std::string& sid);
  // Removes the row with that id as damage, with the line that says why (internal/StoreDamage.h).
  bool removeDamagedRow(const std::string& table, const std::string& sid, std::string why);
  // 0 on an error.
  std::int64_t rowCountInTable(const std::string& table);
  bool existColumnName(const std::string& column, const std::string& table);
  // Base64 of the ciphertext under the store key; nothing without key material.
  std::optional<std::string> AESEncryptData(std::string_view text) const;
  // Empty for empty input, no key material, or what does not decrypt to text.
  std::string AESDecryptData(std::string_view base64) const;
  // The text, or the empty text for null.
  static std::string isHas(const char* text) { return text ? std::string(text) : std::string(); }
  // Closes both connections, deletes the file and its journal files, and opens afresh.
  void resetDB();
  // Closes both connections; the next use opens again.
  void closeDB();
  // Opens the calling thread's connection unless it is open, replacing a damaged file then.
  // False when it cannot be opened.
  bool openDB();

  // The rows of "__ct" in `file` as the app's next open reads them (a write left in the journal
  // rolled back), without a key check or any change to the file (internal::StoreCopy). 0 when
  // there is no file; why, at once, when it cannot be read (a FIFO, a link or a folder in place of
  // a file, damage, another shape).
  static foundation::Result<std::int64_t> countRowsReadOnly(const std::filesystem::path& file);

 private:
  struct Connections;  // internal/UcDBConnections.h

  // runSql with the mutex held.
  foundation::Result<void> runLocked(std::string_view sql, const std::vector<SqlValue>& values);

  std::mutex mutex_;
  const std::unique_ptr<Connections> connections_;  // guarded by mutex_
};

}  // namespace olcommon
