/*
 * Gives the database layer its log output, its test for a damaged file and its text for naming an
 * object.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"

#include <sqlite3.h>

#include <cstdio>

#include "OLCommon/LibraryContext.h"
#include "platform/foundation/Log.h"

namespace olcommon::internal {

void remoteConfigDBLog(std::string_view line) {
  // The shared pointer keeps the library alive until the line is written.
  if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) {
    library->writeSystemLog(line);
  } else {
    foundation::logLine(line);
  }
}

bool isDamageCode(int code) {
  // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string objectDescription(std::string_view className, const void* object) {
  char address[32];
  std::snprintf(address, sizeof address, "%p", object);
  return "<" + std::string(className) + ": " + address + ">";
}

}  // namespace olcommon::internal
