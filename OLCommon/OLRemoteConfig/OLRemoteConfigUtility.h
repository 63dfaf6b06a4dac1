#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olcommon {

// Class-level helpers of the remote configuration. Any thread.
class OLRemoteConfigUtility {
 public:
  OLRemoteConfigUtility() = delete;

  static constexpr std::size_t kMaxDefaultsCount = 400;
  static constexpr std::size_t kMaxConfigKeyLength = 256;

  // The library's hidden directory ".ostrel" in the application's Library folder.
  static std::filesystem::path ostrelDirectory();
  // ostrelDirectory / "remoteConfig" / "remoteConfig.db". The folder is made when missing; anything
  // else in its place (a file, a link) is removed first, never followed.
  static std::filesystem::path sqliteDBFilePath();
  // The array or object of a JSON text; nothing for an empty text or a parse error.
  static std::optional<nlohmann::json> JSONValue(std::string_view text);
  // Compact JSON of an array or object; nothing otherwise.
  static std::optional<std::string> JSONFragment(const nlohmann::json& object);
  // The application's short version string.
  static std::string appVersionString();
  // 1 to 256 characters matching ^[_a-zA-Z][_a-z0-9A-Z]*$ as a whole.
  static bool checkConfigKeyStr(std::string_view key);
  // The entries of `defaults` whose key passes checkConfigKeyStr; an empty object for null.
  // Nothing (refused) for more than 400 keys or for a value that is neither null nor an object.
  static std::optional<nlohmann::json> checkValidDefaults(const nlohmann::json& defaults);
  // The imprint's "install_datetime" as first read in this process; "" without one.
  static std::string installDatetime();
  // "7.2.5"
  static std::string sdkVersion();
};

}  // namespace olcommon
