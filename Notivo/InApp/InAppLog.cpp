/*
 * Turns failures of the in-app code into error lines, each a fixed format with its arguments
 * handed to logPushLine. The store functions word the reason through failureText, the cache
 * functions cut what was attempted with cutShort. removeCachedItem also does the removal itself
 * and logs only when it fails.
 */
#include "Notivo/InApp/InAppLog.h"

#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/Files.h"

namespace notivo::internal {
namespace {

constexpr std::size_t kLongestPiece = 200;

// A text of exactly 200 bytes comes back unchanged; a longer one keeps its first 200 and gains the
// dots.
std::string cutShort(std::string text) {
  if (text.size() > kLongestPiece) text = text.substr(0, kLongestPiece) + "...";
  return text;
}

}  // namespace

std::string shortJSON(const nlohmann::json& value) {
  // In ASCII, so that a cut never splits a character.
  return cutShort(value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

std::string failureText(const foundation::Error& error) {
  std::string text = error.localizedDescription.empty() ? error.domain + " " + std::to_string(error.code)
                                                        : error.localizedDescription;
  // A cause that repeats the description is left out.
  if (!error.cause.empty() && error.cause != error.localizedDescription) text += " (" + error.cause + ")";
  return text;
}

void logStoreFailure(std::string_view what, const foundation::Error& error) {
  logPushLine(olcommon::kLogFlagError, kStoreFailureLine, std::string(kOLPMessageDBName), std::string(what),
              failureText(error));
}

void logStoreResult(std::string_view what, const foundation::Result<void>& result) {
  if (!result) logStoreFailure(what, result.error());
}

void logCacheFailure(std::string_view what, std::string_view why) {
  logPushLine(olcommon::kLogFlagError, kCacheFailureLine, cutShort(std::string(what)), std::string(why));
}

void removeCachedItem(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link is still removed. A path whose
  // status cannot be read counts as absent and gives no line.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
  if (!foundation::removeItem(path)) logCacheFailure("remove " + path.filename().string(), "it stays in place");
}

}  // namespace notivo::internal
