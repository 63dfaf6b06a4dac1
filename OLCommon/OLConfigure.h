#pragma once

#include <optional>
#include <string>

namespace olcommon {

// The client library's public entry. The application calls initWithAppkey once at launch; the
// first call with a key starts the library for the process: key and channel kept in the settings
// cache, the first core work queued for the dispatcher (the device-identifier probe, then the
// activation envelope), the optional modules probed, and remote configuration, analytics and push
// started by class name (each does nothing when its class is missing). Call on the main thread;
// the switches may be set from any thread and take effect at their next reader.
class OLConfigure {
 public:
  OLConfigure() = delete;

  // An empty key logs "common_init_error1" and starts nothing; a later call with a key still
  // starts the library. Every call refreshes the data-collection switches.
  static void initWithAppkey(const std::string& appKey, const std::string& channel);
  static void setLogEnabled(bool enabled);
  static void setEncryptEnabled(bool enabled);
  static void setAnalyticsEnabled(bool enabled);
  // The server's device id (imprint "olid"); nothing until it sent one.
  static std::optional<std::string> olidString();
  // The imprint's "ztoken", or empty.
  static std::string getOstrelToken();
  static std::string deviceIDForIntegration();
  // Accepts "native", "Cocos2d-x", "Cocos2d-x_lua", "Unity", "react-native", "phonegap", "weex",
  // "hybrid" or "flutter"; keeps a non-empty version with it. False, changing nothing, otherwise.
  static bool setWraperType(const std::string& type, const std::string& version);
};

}  // namespace olcommon
