#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olcommon {

class LibraryContext;

// The server's data-collection switches. The imprint property "cfgfd" ("VERSION@HEADER,INNER",
// two decimal bit sets) names the device fields the server lets the library collect; the switches
// are kept in "olconfig/serverConfig" of the library's directory and answer isValidField for every
// collector. A field the server has no switch for is allowed.
//
// A "cfgfd" that cannot be read (no "@", a version below 1000, no ",", a number that is not a
// plain decimal one) changes nothing: the stored switches and those in memory stay. Any thread.
class OLConfigManager {
 public:
  enum ConfigType : long { kLocalConfig = 1, kServerConfig = 2 };

  // Allows every named field in "localConfig" and writes that file.
  explicit OLConfigManager(LibraryContext& library);
  OLConfigManager(const OLConfigManager&) = delete;
  OLConfigManager& operator=(const OLConfigManager&) = delete;

  static OLConfigManager& shareInstance();
  static bool isValidField(const std::string& name);
  static void saveConfig(const nlohmann::json& config, long type);

  // Reads "cfgfd" from the imprint and keeps what it switches; then takes the stored switches.
  void updateServerConfig();
  bool doIsValidField(const std::string& name);
  // Writes a dictionary as the local (1) or server (2) file; other types write nothing.
  void doSaveConfig(const nlohmann::json& config, long type);
  nlohmann::json readLocalConfig() const;
  void saveLocalConfig(const nlohmann::json& config);
  nlohmann::json readServerConfig() const;
  void saveServerConfig(const nlohmann::json& config);
  std::filesystem::path configDirectory() const;
  std::filesystem::path localFilePath() const;
  std::filesystem::path serverPath() const;

  nlohmann::json localConfig() const;
  nlohmann::json serverConfig() const;

  // Field name to Boolean for every named field of both lists; an empty object when the text
  // cannot be read.
  static nlohmann::json serverConfigDic(std::string_view text);

 private:
  LibraryContext& library_;
  mutable std::mutex mutex_;
  nlohmann::json localConfig_;   // guarded by mutex_
  nlohmann::json serverConfig_;  // guarded by mutex_
};

}  // namespace olcommon
