#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "OLCommon/internal/SqliteStatement.h"
#include "platform/foundation/Error.h"

// The one way the library's SQLite stores open their file and mend it when it is damaged
// (StoreDamage.h says what damage is). Only sources include this header.
namespace olcommon::internal {

// What one store makes of its file at open.
struct StoreRecipe {
  // Sets the connection up and makes or completes the store's tables. A plain statement error
  // (mayBeShapeFailure) may come from a file of another shape, which the check then tells; so it
  // logs no failure that may be damage.
  std::function<foundation::Result<void>(sqlite3*)> makeTables;
  // The statements whose tables are the shape the file must have (checkStore); they outlive the
  // StoreFile.
  std::span<const std::string> shape;
  // Runs on a file that passed its checks, before its connection is handed out (the key check).
  std::function<void(sqlite3*)> afterCheck = nullptr;
  // Runs before each open; an error it answers is the open's failure. Tests fail opens with it.
  std::function<foundation::Result<void>(const std::filesystem::path&)> beforeOpen = nullptr;
  // A keyed line logged beside the line of a failed open, or none.
  const char* openFailureKey = nullptr;
};

// The file of one store: opened, checked and, when damaged, replaced by an empty store. Not
// synchronised: the store's own lock guards it, as it guards the store's connections.
class StoreFile {
 public:
  // `closeConnections` closes every connection the store holds to the file, so that it can be
  // replaced.
  StoreFile(std::filesystem::path file, StoreRecipe recipe, std::function<void()> closeConnections);

  const std::filesystem::path& path() const { return file_; }

  // A connection to the file, ready for use. A link, pipe or folder in place of the file or of a
  // file beside it is replaced first. Then the file is opened, its tables made, the file checked
  // (checkStore), foreign triggers and views dropped and the recipe's after-check run. A file
  // found damaged on the way (or no database, or of another shape) is replaced, with its one
  // line, and opened once more. Any other failure keeps the file and answers the error, with one
  // line (and the recipe's keyed line) for a run of such failures, however many uses retry; a
  // success ends the run.
  foundation::Result<SqliteConnection> open();
  // After a failed statement: when `error` is damage, closes the store's connections and replaces
  // the file, with the one line. Answers whether it did; the store then opens afresh.
  bool replaceIfDamaged(const foundation::Error& error);

 private:
  // One open, without repair.
  foundation::Result<SqliteConnection> openChecked();
  void replace(const foundation::Error& why);
  void failedToOpen(const foundation::Error& error);

  const std::filesystem::path file_;
  const StoreRecipe recipe_;
  const std::function<void()> closeConnections_;
  bool failing_ = false;  // a failure to open was logged, and no open succeeded since
};

}  // namespace olcommon::internal
