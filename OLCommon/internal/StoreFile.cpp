/*
 * Opens a store's SQLite file and puts an empty store in place of a damaged one. open drives the
 * work: openChecked makes one attempt without repair, replace removes a damaged file, and
 * failedToOpen logs a failure that repair did not settle. replaceIfDamaged enters the same repair
 * from a statement that failed later, but leaves the reopening to its caller.
 */
#include "OLCommon/internal/StoreFile.h"

#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olcommon::internal {

StoreFile::StoreFile(std::filesystem::path file, StoreRecipe recipe, std::function<void()> closeConnections)
    : file_(std::move(file)), recipe_(std::move(recipe)), closeConnections_(std::move(closeConnections)) {}

foundation::Result<SqliteConnection> StoreFile::open() {
  if (std::optional<foundation::Error> foreign = foreignFileDamage(file_)) replace(*foreign);
  // Two attempts at most: damage on the first replaces the file and loops, while damage on the
  // second is answered like any other failure, so a file that stays damaged cannot loop forever.
  for (int attempt = 0;; ++attempt) {
    foundation::Result<SqliteConnection> opened = openChecked();
    if (opened) {
      failing_ = false;
      return opened;
    }
    // Only a damaged file is given up; anything else is tried again at the next use.
    if (attempt > 0 || !isDamagedDatabase(opened.error())) {
      failedToOpen(opened.error());
      return opened.error();
    }
    replace(opened.error());
  }
}

foundation::Result<SqliteConnection> StoreFile::openChecked() {
  if (recipe_.beforeOpen) {
    if (foundation::Result<void> allowed = recipe_.beforeOpen(file_); !allowed) return allowed.error();
  }
  foundation::Result<SqliteConnection> opened = openDatabase(file_);
  if (!opened) return opened;
  sqlite3* db = opened.value().get();
  // A table of another shape is left as it is by its CREATE, or fails to be completed: the check
  // tells which.
  foundation::Result<void> made = recipe_.makeTables(db);
  // A failure that may be one of shape goes on to checkStore, whose error takes precedence; when
  // the check passes, the original error is answered after it.
  if (!made && !mayBeShapeFailure(made.error())) return made.error();
  if (foundation::Result<void> checked = checkStore(db, recipe_.shape); !checked) return checked.error();
  if (!made) return made.error();
  if (foundation::Result<void> dropped = dropForeignTriggersAndViews(db, file_); !dropped) return dropped.error();
  if (recipe_.afterCheck) recipe_.afterCheck(db);
  return opened;
}

bool StoreFile::replaceIfDamaged(const foundation::Error& error) {
  if (!isDamagedDatabase(error)) return false;
  replace(error);
  return true;
}

void StoreFile::replace(const foundation::Error& why) {
  // The connections go first, since one still open would go on using the removed files.
  closeConnections_();
  replaceDamagedStore(file_, why);
}

void StoreFile::failedToOpen(const foundation::Error& error) {
  if (failing_) return;
  failing_ = true;
  const std::string store = file_.filename().string();
  if (recipe_.openFailureKey) logKeyed(kLogComponentCommon, kLogFlagError, recipe_.openFailureKey, store);
  logLiteral(kLogComponentCommon, kLogFlagError, kOpenFailureLine, store, error.localizedDescription);
}

}  // namespace olcommon::internal
