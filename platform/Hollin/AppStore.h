#pragma once

#include <string>

namespace hollin {

// Shows an application's page in the store, recorded on the device as "app-store" with the store
// identifier and `inApp`: true presents the page over the app, false leaves for the store app.
class AppStore {
 public:
  static AppStore& shared();

  // A store identifier is a run of decimal digits; anything else shows nothing and logs a line.
  void show(const std::string& appID, bool inApp);

 private:
  AppStore() = default;
};

}  // namespace hollin
