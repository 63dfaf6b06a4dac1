#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace olcommon {

// What the client tells the configuration service about itself: the body of the configuration
// fetch, the application key and device id of the exposure reports, and the body of the deep-link
// match. One per library (shareInstance); any thread.
class OLRemoteConfigNetWorkParam {
 public:
  struct Fields {
    std::optional<std::string> olid;  // the server's device id; nothing until it sent one
    std::optional<std::string> appkey;
    std::string appVersion;
    std::string sdkVersion;
    std::string channel;
    std::string osVersion;
    std::string brand;
    std::string deviceModel;
    std::string language;
    long resolutionWidth = 0;  // pixels
    long resolutionHeight = 0;
    std::string country;  // never sent
  };

  // Made on first use, filled at once.
  static OLRemoteConfigNetWorkParam& shareInstance();

  OLRemoteConfigNetWorkParam();
  OLRemoteConfigNetWorkParam(const OLRemoteConfigNetWorkParam&) = delete;
  OLRemoteConfigNetWorkParam& operator=(const OLRemoteConfigNetWorkParam&) = delete;

  // Refills every field from the device, the settings and the imprint.
  void getNewestParam();
  // The request parameters: the fields but "country", absent ones left out, with "dateTime" (now,
  // milliseconds), "installDatetime" (the imprint's, or "") and "sdkVersion".
  nlohmann::json param() const;

  Fields fields() const;
  void setFields(Fields fields);

 private:
  mutable std::mutex mutex_;
  Fields fields_;  // guarded by mutex_
};

}  // namespace olcommon
