#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olcommon {

// Helpers of the analytics side: versions, the analytics property files, the overseas test, the
// defence-level pass, the time since the last post and the previous-version record. Any thread.
class OLHelper {
 public:
  OLHelper() = delete;

  static bool isDebugging() { return false; }
  // "7.2.5", with "+G" while the game-analytics module is there.
  static std::string sdkVersionString();
  static std::string appVersionString();
  static std::uint64_t UTCTimeIntervalMS();
  // The non-empty texts of the array joined with "!".
  static std::string arrayToAgStr(const nlohmann::json& array);
  // Non-empty, and no character below '0'.
  static bool checkU48Character(std::string_view text);
  // For a text longer than `byteLength` UTF-8 bytes: cut at the character index that the ratio of
  // characters to bytes suggests, less one, until it fits; always between whole characters, and
  // empty for a limit below one. Shorter texts come back as they are.
  static std::string trimUTF8String(std::string_view text, long byteLength);
  static std::filesystem::path pellorSuperFilePath();
  static std::filesystem::path pellorPreFilePath();
  static std::filesystem::path pellorEventsPath();
  // By the imprint's "country" when there is one, else isOverSeas.
  static bool checkIsOverseas();
  // By the SIM's country code when there is one, else by the region.
  static bool isOverSeas();
  // Whether the defence level lets a post go now, given the time since the last one.
  static bool defconPass();
  // Seconds since "lastPostInterval"; -1 when none is stored.
  static double elapsedTimeFromPost();
  // Seconds since `seconds1970`; -1 when it is not a number.
  static double elapsedTimeFromLastPost(const nlohmann::json& seconds1970);
  // {"$pr_ve": previous version, "$ud_da": update time of this one}, kept in "pellorDevice".
  static nlohmann::json preVersions(const std::string& version);
  // Whether "pellorDevice" holds another "app_version".
  static bool isCheckVersion(const std::string& version);
  // 1 active, 2 inactive, 3 background.
  static int getAppState();
};

}  // namespace olcommon
