/*
 * Supplies the remote configuration with its file location, key rules and cached install time.
 * Most functions pass straight on to shared helpers; the logic of its own lies in preparing the
 * database folder and in checking keys. checkValidDefaults filters entries through
 * checkConfigKeyStr, and installDatetime keeps its one piece of state in the current library
 * context.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

#include <mutex>
#include <system_error>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

// Compares plain ASCII ranges, so the result does not depend on the locale and the bytes of a
// UTF-8 letter such as "é" are rejected.
bool isKeyStart(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyRest(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

// A real directory at `path`: whatever else is there is removed first.
void makeRealDirectory(const fs::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself. With status(), a link to a directory would pass as a
  // directory and the database would land in the link's target.
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_directory(status)) return;
  if (fs::exists(status)) OLFileUtility::removeFile(path);
  OLFileUtility::makeAbsDir(path);
}

}  // namespace

fs::path OLRemoteConfigUtility::ostrelDirectory() { return OLFileUtility::ostrelDirectory(); }

fs::path OLRemoteConfigUtility::sqliteDBFilePath() {
  const fs::path directory = ostrelDirectory() / "remoteConfig";
  // Must come before the path is handed out: SQLite creates a missing database file but not its
  // folder.
  makeRealDirectory(directory);
  return directory / "remoteConfig.db";
}

std::optional<nlohmann::json> OLRemoteConfigUtility::JSONValue(std::string_view text) {
  return OLUtils::JSONValue(text);
}

std::optional<std::string> OLRemoteConfigUtility::JSONFragment(const nlohmann::json& object) {
  return OLUtils::JSONFragment(object);
}

std::string OLRemoteConfigUtility::appVersionString() { return OLUtils::appShortVersionString(); }

bool OLRemoteConfigUtility::checkConfigKeyStr(std::string_view key) {
  // The empty check comes first because front() on an empty view is undefined.
  if (key.empty() || key.size() > kMaxConfigKeyLength || !isKeyStart(key.front())) return false;
  for (char c : key.substr(1)) {
    if (!isKeyRest(c)) return false;
  }
  return true;
}

std::optional<nlohmann::json> OLRemoteConfigUtility::checkValidDefaults(const nlohmann::json& defaults) {
  nlohmann::json valid = nlohmann::json::object();
  if (defaults.is_null()) return valid;
  // The limit counts the keys as given, before filtering: 401 keys are refused even if some of
  // them are invalid.
  if (!defaults.is_object() || defaults.size() > kMaxDefaultsCount) return std::nullopt;
  for (const auto& [key, value] : defaults.items()) {
    if (checkConfigKeyStr(key)) valid[key] = value;
  }
  return valid;
}

std::string OLRemoteConfigUtility::installDatetime() {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  // The flag lives in the layer, so the value lasts as long as that layer. A missing property is
  // remembered too, as "".
  std::call_once(layer.installDatetimeOnce, [&] {
    layer.installDatetime = OLEnvelopeBuild::imprintProperty("install_datetime").value_or("");
  });
  return layer.installDatetime;
}

std::string OLRemoteConfigUtility::sdkVersion() { return kLibraryVersion; }

}  // namespace olcommon
