#pragma once

namespace olcommon {

// How the remote configuration fetches and activates. Nothing reads the two intervals: fetches are
// never throttled and requests set no time-out of their own.
class OLRemoteConfigSettings {
 public:
  // Activate a ready reply as soon as a plain fetch stored it.
  bool activateAfterFetch() const { return activateAfterFetch_; }
  void setActivateAfterFetch(bool value) { activateAfterFetch_ = value; }
  // Seconds; the server's "ucc" replaces it with a whole number of 1 or more.
  double minimumFetchInterval() const { return minimumFetchInterval_; }
  void setMinimumFetchInterval(double seconds) { minimumFetchInterval_ = seconds; }
  // Seconds.
  double fetchTimeout() const { return fetchTimeout_; }
  void setFetchTimeout(double seconds) { fetchTimeout_ = seconds; }

 private:
  bool activateAfterFetch_ = false;
  double minimumFetchInterval_ = 30.0;
  double fetchTimeout_ = 60.0;
};

}  // namespace olcommon
