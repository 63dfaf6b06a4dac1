#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace olcommon {

// The exposure-report state of one report id ("<reply identifier>_<key>"). Times in milliseconds
// since 1970, the interval in seconds.
struct OLRemoteConfigABReportStrategyItem {
  enum Status : long {
    kLoaded = 0,    // read from the store, not reported in this process
    kAdded = 3,     // first exposure, not posted yet
    kInFlight = 4,
    kPosted = 5,
    kFailed = 6,
  };

  // The fields of a stored abConfigTable row; members of the wrong kind are skipped.
  void parseDic(const nlohmann::json& row);
  bool isValid() const;

  std::string reportId;
  double identifier = 0;
  nlohmann::json model;  // {"e", "g", "k", "v"}
  double lastSuccessTime = 0;
  std::uint64_t lastSuccessTimeCount = 0;
  double lastFailTime = 0;
  double lastFailTimeCount = 0;
  double reportInterval = 60.0;
  double clientTs = 0;
  long reportStatus = kLoaded;
};

}  // namespace olcommon
