#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Notivo/InApp/Display/CardScreen.h"
#include "Notivo/InApp/Display/ImageWait.h"
#include "Notivo/InApp/Display/OLPCardSetting.h"
#include "Notivo/InApp/OLPADModel.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"

namespace notivo {

// Card messages: the app asks for the card of a label (any non-empty text); the library fetches
// it from the message service, keeps it in "OLPMessageDB.sqlite", decides by its policy whether
// it may be shown, and lays it over the key window (CardScreen). One instance per library
// context.
//
// The class operations check the label on the caller's thread and record it there with the
// label's setting, so a second request for the label is refused at once and the setting is in
// place before any answer; the request itself starts on the serial queue
// "olapellorreportcachequeue". Answers are handled on the main queue (a request refused locally
// as too fast at once on that queue); views live on the main queue. Any thread otherwise.
class OLPCardMessage : public std::enable_shared_from_this<OLPCardMessage> {
 public:
  OLPCardMessage();
  ~OLPCardMessage();
  OLPCardMessage(const OLPCardMessage&) = delete;
  OLPCardMessage& operator=(const OLPCardMessage&) = delete;

  static OLPCardMessage& sharedInstance();

  static void initCardMessageWithLabel(const nlohmann::json& label);
  static void initCustomCardMessageWithPortraitSize(ui::Size portraitSize, ui::Size landscapeSize,
                                                    std::shared_ptr<ui::Button> closeBtn, const nlohmann::json& label,
                                                    bool olCustomCloseButtonDisplayMode);
  // A font left out is the system font of size 20, 12 or 14.
  static void initPlainTextCardMessageWithTitleFont(std::optional<ui::Font> titleFont, std::optional<ui::Font> contentFont,
                                                    std::optional<ui::Font> buttonFont, const nlohmann::json& label);
  static void setDebugMode(bool debugMode);
  static bool debugMode();
  static void setOLCustomCardMessageCloseButtonDisplayMode(bool mode);
  static void setWebViewClassString(const std::string& className);

  // The steps, in the order a request runs them.
  void createDB();
  void initWithCardMessageWithLabel(const std::string& label);
  void dealWithResponse(const std::string& label, const std::optional<nlohmann::json>& response);
  void saveNewMessageDataWithresponseObject(const nlohmann::json& response, const std::string& label,
                                            const OLPADModel& model);
  // The policy's show_times, or -1 (unlimited) for 0.
  static std::int64_t dealwithShowtimesWithModel(const OLPADModel& model);
  void dealWithLogicWhenRequestFailWithLabel(const std::string& label);
  void dealwithLogicWithLabel(const std::string& label);
  void displayCardADWithModel(const std::shared_ptr<OLPADModel>& model, const std::string& label);

  // The cards on screen: builders, controls, next card, rotation. Main queue.
  internal::CardScreen& screen() { return *screen_; }

  bool closebuttondisplaymode() const;
  std::string webViewClassString() const;
  std::vector<std::string> initlabels() const;
  std::shared_ptr<OLPADModel> initmodel(const std::string& label) const;
  std::optional<OLPCardSetting> cardsetting(const std::string& label) const;
  nlohmann::json cardDictionary() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  // Records the label and its setting; false (with a log line) for an empty or known label.
  bool recordRequest(const nlohmann::json& label, std::optional<OLPCardSetting> setting);
  void request(const nlohmann::json& label, std::optional<OLPCardSetting> setting);
  void waitForImage(const std::shared_ptr<OLPADModel>& model, const std::string& label, const OLPRow& row);
  void build(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image, const std::string& label,
             const OLPRow& row);

  const std::shared_ptr<dispatch::Queue> notivoworkQueue_;
  std::filesystem::path file_;
  const std::shared_ptr<internal::CardScreen> screen_;
  foundation::NotificationCenter::Token orientationObserver_ = 0;

  mutable std::mutex mutex_;
  bool debugMode_ = false;                                              // guarded by mutex_
  bool closebuttondisplaymode_ = true;                                  // guarded by mutex_
  std::string webViewClassString_;                                      // guarded by mutex_
  std::vector<std::string> initlabels_;                                 // guarded by mutex_
  std::map<std::string, OLPCardSetting> cardsetting_;                   // guarded by mutex_
  std::map<std::string, std::shared_ptr<OLPADModel>> initmodels_;       // guarded by mutex_
  nlohmann::json cardDictionary_;                                       // guarded by mutex_
};

}  // namespace notivo
