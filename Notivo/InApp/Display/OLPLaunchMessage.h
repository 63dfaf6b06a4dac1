#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Notivo/InApp/Display/LaunchScreen.h"
#include "Notivo/InApp/OLPADModel.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "platform/foundation/NotificationCenter.h"

namespace notivo {

// Launch-screen messages: while the app starts, a window of the library's covers the screen with
// the app's launch image (LaunchScreen), asks the message service for the current launch message
// and shows its picture(s) for a few seconds, or takes the window away at once when there is
// nothing to show. The last message is kept in "OLPMessageDB.sqlite" to stand in when the
// service cannot be reached. Entering the background deletes expired messages and their
// pictures. One instance per library context; main thread, except the debug mode and the web-page
// class, which any thread may set.
class OLPLaunchMessage : public std::enable_shared_from_this<OLPLaunchMessage> {
 public:
  OLPLaunchMessage();
  ~OLPLaunchMessage();
  OLPLaunchMessage(const OLPLaunchMessage&) = delete;
  OLPLaunchMessage& operator=(const OLPLaunchMessage&) = delete;

  static OLPLaunchMessage& sharedInstance();

  // Shows the window with the launch image and asks for the message. Each call builds a new
  // window and sends a new request.
  static void initLaunchMessage();
  static void setDebugMode(bool debugMode);
  static bool debugMode();
  static void setWebViewClassString(const std::string& className);

  // The steps, in the order a launch runs them.
  void createDB();
  void requestLaunchMessage();
  void dealWithResponse(const std::optional<nlohmann::json>& response);
  void saveNewMessageDataWithresponseObject(const nlohmann::json& response);
  std::int64_t dealwithShowtimes() const;
  void dealWithLogicWhenRequestFail();
  void dealWithLogic();
  void displayLaunchAD();
  void dealWithTopStatWithResult(const OLPRow& row, std::shared_ptr<ui::Image> image);
  void displayBottom();
  void dealWithBottomStatWithResult(const OLPRow& row, std::shared_ptr<ui::Image> image);
  // Deletes expired messages and the pictures no unexpired message uses.
  void removeCache();

  internal::LaunchScreen& screen() { return *screen_; }
  const std::shared_ptr<OLPADModel>& launchModel() const { return launchModel_; }
  const nlohmann::json& launchDictionary() const { return launchDictionary_; }
  const std::filesystem::path& file() const { return file_; }
  std::string webViewClassString() const;

 private:
  // Counts the display in the store and reports it.
  void recordDisplay(const OLPRow& row, bool stampFirst);
  // Waits for a picture up to two seconds; the no-data timer when it does not come.
  void waitForPicture(const std::string& url, std::function<void(std::shared_ptr<ui::Image>)> arrived);

  const std::shared_ptr<internal::LaunchScreen> screen_;
  std::filesystem::path file_;
  foundation::NotificationCenter::Token backgroundObserver_ = 0;
  std::int64_t noDataDuration_ = 0;
  std::shared_ptr<OLPADModel> launchModel_;
  nlohmann::json launchDictionary_;

  mutable std::mutex mutex_;
  bool debugMode_ = false;          // guarded by mutex_
  std::string webViewClassString_;  // guarded by mutex_
};

}  // namespace notivo
