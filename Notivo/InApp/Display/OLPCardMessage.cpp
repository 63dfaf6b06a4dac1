/*
 * Takes a request for a label through to a card on screen. The request is recorded on the caller's
 * thread, then the serial work queue asks for the card; dealWithResponse turns the reply, or
 * failing that the newest stored card, into the label's model and keeps the card table in step.
 * dealwithLogicWithLabel decides from policy and table row whether it may be shown,
 * displayCardADWithModel gets the image, and build hands everything to the CardScreen on the main
 * queue. As these steps can run on different threads, labels, models, settings and flags are read
 * and written under mutex_.
 */
#include "Notivo/InApp/Display/OLPCardMessage.h"

#include "Notivo/InApp/Display/CardGeometry.h"
#include "Notivo/InApp/Display/DisplayLayer.h"
#include "Notivo/InApp/Display/ServiceReply.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPDownloadManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/PushLayer.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLUtils.h"
#include "platform/ui/Application.h"

namespace notivo {
namespace {

constexpr int kImageWaitSeconds = 60;

// Serves fresh replies and stored ones alike, since a card's row keeps the whole response and not
// just the card part.
std::shared_ptr<OLPADModel> cardModelOf(const nlohmann::json& response) {
  return OLPADModel::infoWithDict(OLPBaseModel::entry(OLPBaseModel::entry(response, "data"), "card"));
}

}  // namespace

OLPCardMessage::OLPCardMessage()
    : notivoworkQueue_(dispatch::Queue::serial("olapellorreportcachequeue")),
      screen_(std::make_shared<internal::CardScreen>(internal::CardScreen::Environment{
          [this](const std::string& label) { return cardsetting(label); }, [this] { return webViewClassString(); }})) {
  createDB();
}

OLPCardMessage::~OLPCardMessage() {
  if (orientationObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(orientationObserver_);
}

OLPCardMessage& OLPCardMessage::sharedInstance() {
  internal::DisplayLayer& layer = internal::displayLayer();
  return internal::madeOnce(layer.cardOnce, layer.card, [] { return std::make_shared<OLPCardMessage>(); });
}

void OLPCardMessage::createDB() {
  file_ = OLPMessageStore::open(OLPCacheTable::card);
  // weak_from_this() yields nothing during construction, which is when this runs, so the observer
  // holds the screen weakly rather than this object.
  orientationObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      ui::UIApplicationDidChangeStatusBarOrientationNotification,
      [screen = std::weak_ptr<internal::CardScreen>(screen_)](const foundation::Notification&) {
        if (auto shown = screen.lock()) shown->statusBarOrientationChange();
      });
}

void OLPCardMessage::initCardMessageWithLabel(const nlohmann::json& label) { sharedInstance().request(label, std::nullopt); }

void OLPCardMessage::initCustomCardMessageWithPortraitSize(ui::Size portraitSize, ui::Size landscapeSize,
                                                           std::shared_ptr<ui::Button> closeBtn,
                                                           const nlohmann::json& label,
                                                           bool olCustomCloseButtonDisplayMode) {
  OLPCardSetting setting;
  setting.portraitsize = portraitSize;
  setting.landscapsize = landscapeSize;
  setting.button = std::move(closeBtn);
  setting.displaymode = olCustomCloseButtonDisplayMode;
  sharedInstance().request(label, std::move(setting));
}

void OLPCardMessage::initPlainTextCardMessageWithTitleFont(std::optional<ui::Font> titleFont,
                                                           std::optional<ui::Font> contentFont,
                                                           std::optional<ui::Font> buttonFont,
                                                           const nlohmann::json& label) {
  OLPCardSetting setting;
  setting.titlefont = titleFont.value_or(ui::Font::systemFont(20));
  setting.contentfont = contentFont.value_or(ui::Font::systemFont(12));
  setting.buttonfont = buttonFont.value_or(ui::Font::systemFont(14));
  sharedInstance().request(label, std::move(setting));
}

bool OLPCardMessage::recordRequest(const nlohmann::json& label, std::optional<OLPCardSetting> setting) {
  if (olcommon::OLUtils::isEmptyString(label)) {
    internal::logPush(olcommon::kLogFlagError, "push_innermessage_error5");
    return false;
  }
  const std::string text = label.get<std::string>();
  // Search and insertion share one lock, so two threads asking for the same label can't both get
  // through.
  std::lock_guard lock(mutex_);
  if (std::find(initlabels_.begin(), initlabels_.end(), text) != initlabels_.end()) {
    internal::logPush(olcommon::kLogFlagWarning, "push_innermessage_warning1", text);
    return false;
  }
  initlabels_.push_back(text);
  // Stored only for an accepted request, so a refused repeat can't change the setting of the
  // first.
  if (setting) cardsetting_[text] = std::move(*setting);
  return true;
}

void OLPCardMessage::request(const nlohmann::json& label, std::optional<OLPCardSetting> setting) {
  if (!recordRequest(label, std::move(setting))) return;
  notivoworkQueue_->async([weak = weak_from_this(), text = label.get<std::string>()] {
    if (auto self = weak.lock()) self->initWithCardMessageWithLabel(text);
  });
}

void OLPCardMessage::initWithCardMessageWithLabel(const std::string& label) {
  OLPADTool::postCacheStatistics();
  // The error is not used: dealWithResponse judges by the reply alone and turns to the stored card
  // when there is no success text.
  OLPNetworkLogic::getCardMessageWithLabel(
      label, debugMode() ? "0" : "1",
      [weak = weak_from_this(), label](std::optional<nlohmann::json> response, std::optional<foundation::Error>) {
        if (auto self = weak.lock()) self->dealWithResponse(label, response);
      });
}

// An empty or requesttoofast result falls back on the stored card. A fail other than "no message"
// skips that and goes on with whatever model the label already has, while "no message" revokes the
// table's cards before the newest available one is looked up. An ok reply replaces the label's
// model. Each path ends in dealwithLogicWithLabel, which stops if there is no model.
void OLPCardMessage::dealWithResponse(const std::string& label, const std::optional<nlohmann::json>& response) {
  const std::string success = internal::replyText(response, "success");
  if (success.empty() || success == "requesttoofast") {
    dealWithLogicWhenRequestFailWithLabel(label);
  } else if (success == "fail") {
    if (internal::replyText(response, "error") != "no message") {
      return dealwithLogicWithLabel(label);
    }
    OLPMessageStore::revokeAll(OLPCacheTable::card);
    dealWithLogicWhenRequestFailWithLabel(label);
  } else if (success == "ok") {
    std::shared_ptr<OLPADModel> model = cardModelOf(*response);
    {
      std::lock_guard lock(mutex_);
      cardDictionary_ = *response;
      initmodels_[label] = model;
    }
    const std::string msgId = OLPBaseModel::stringValue(model->msg_id());
    OLPRow stored = OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPCardCacheTable, msgId);
    // An unknown message gets a row, and a revoked one becomes available again. A row in any other
    // state is left alone, so its remaining display count isn't reset by receiving the same
    // message again.
    if (stored.empty()) {
      saveNewMessageDataWithresponseObject(*response, label, *model);
    } else if (stored.size() > internal::kCardStateColumn && stored[internal::kCardStateColumn] == kOLPADMessageStateRevoke) {
      OLPMessageStore::makeAvailable(OLPCacheTable::card, msgId);
    }
  }
  dealwithLogicWithLabel(label);
}

void OLPCardMessage::saveNewMessageDataWithresponseObject(const nlohmann::json& response, const std::string& label,
                                                          const OLPADModel& model) {
  const std::string msgId = OLPBaseModel::stringValue(model.msg_id());
  if (msgId.empty()) return;
  const std::string imageUrl = OLPBaseModel::stringValue(model.msg_info().image().imageurl());
  // The row must exist before dealwithLogicWithLabel runs, which drops a card without one. The
  // response is stored whole, for dealWithLogicWhenRequestFailWithLabel to parse again.
  OLPMessageStore::insertCardMessage(msgId, label, OLPADTool::getNowDateStr(),
                                     OLPBaseModel::stringValue(model.policy().expire_time()),
                                     dealwithShowtimesWithModel(model), response.dump(4), imageUrl);
  // Started now so that displayCardADWithModel may find the image by the same URL; a card without
  // an image URL passes an empty list.
  OLPDownloadManager::startDownloadImageWithUrlArray(imageUrl.empty() ? std::vector<std::string>{}
                                                                      : std::vector<std::string>{imageUrl});
  OLPMessageStore::createStatistics(msgId, OLPBaseModel::integerValue(model.msg_type()));
}

// A show_times of 3 stays 3, while 0 becomes -1, which passes the nonzero test in
// dealwithLogicWithLabel, where a stored 0 means no more showings.
std::int64_t OLPCardMessage::dealwithShowtimesWithModel(const OLPADModel& model) {
  std::int64_t times = OLPBaseModel::integerValue(model.policy().show_times());
  return times == 0 ? -1 : times;
}

void OLPCardMessage::dealWithLogicWhenRequestFailWithLabel(const std::string& label) {
  OLPRow row = OLPDBManager::shareDataBaseHandle().selectNewestAvailableWithTableName(kOLPCardCacheTable, label);
  if (row.size() <= internal::kCardContentColumn) return;
  // Parses without exceptions: damaged content comes back as discarded, and the label keeps the
  // model it had, or none.
  nlohmann::json content = nlohmann::json::parse(row[internal::kCardContentColumn], nullptr, false);
  if (content.is_discarded()) return;
  std::lock_guard lock(mutex_);
  cardDictionary_ = content;
  initmodels_[label] = cardModelOf(content);
}

// The last gate before display. Revocation and the remaining count come from the table row;
// show_type and the start and expire times come from the model. A failed test ends the request
// here.
void OLPCardMessage::dealwithLogicWithLabel(const std::string& label) {
  std::shared_ptr<OLPADModel> model = initmodel(label);
  if (!model) return;
  const std::string msgId = OLPBaseModel::stringValue(model->msg_id());
  OLPRow row = OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPCardCacheTable, msgId);
  if (row.size() <= internal::kCardStateColumn || row[internal::kCardStateColumn] == kOLPADMessageStateRevoke) return;
  const OLPPolicyModel& policy = model->policy();
  const std::int64_t showType = OLPBaseModel::integerValue(policy.show_type());
  if (showType != 0 && showType != 1) return;
  if (!OLPADTool::isValidWithStartTime(policy.start_time(), policy.expire_time())) {
    return;
  }
  if (showType == 1 && OLPADTool::differenceWithAnotherDay(row[internal::kCardDisplayTimeColumn]) > 0) {
    OLPMessageStore::setDisplayTimes(OLPCacheTable::card, msgId, dealwithShowtimesWithModel(*model));
  }
  if (OLPBaseModel::integerValue(row[internal::kCardDisplayTimesColumn]) != 0) displayCardADWithModel(model, label);
}

void OLPCardMessage::displayCardADWithModel(const std::shared_ptr<OLPADModel>& model, const std::string& label) {
  const std::string msgId = OLPBaseModel::stringValue(model->msg_id());
  OLPRow row = OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPCardCacheTable, msgId);
  if (row.empty()) return;
  const std::int64_t kind = OLPBaseModel::integerValue(model->msg_type());
  // A text card needs no picture, so it is built before the image URL is looked at, and build
  // doesn't pass the null image on.
  if (internal::isPlainTextCard(kind)) return build(model, nullptr, label, row);
  if (!internal::isImageCard(kind) && !internal::isCustomCard(kind)) return;
  const std::string url = OLPBaseModel::stringValue(model->msg_info().image().imageurl());
  if (auto image = OLPDownloadManager::getImageByUrl(url)) return build(model, std::move(image), label, row);
  // The picture isn't there yet, so the build waits for it. model, label and row are captured by
  // value, which keeps them valid after this call returns, and the weak reference doesn't hold
  // this object alive meanwhile.
  internal::ImageWait::start(
      url, kImageWaitSeconds,
      [weak = weak_from_this(), model, label, row](std::shared_ptr<ui::Image> image) {
        if (auto self = weak.lock()) self->build(model, image, label, row);
      },
      nullptr);
}

void OLPCardMessage::build(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image,
                           const std::string& label, const OLPRow& row) {
  // Views belong to the main thread, while the callers run wherever the reply or the image
  // arrives, hence the hop.
  dispatch::Queue::main()->async([weak = weak_from_this(), model, image = std::move(image), label, row] {
    auto self = weak.lock();
    if (!self) return;
    internal::CardScreen* screen = self->screen_.get();
    const std::int64_t kind = OLPBaseModel::integerValue(model->msg_type());
    if (internal::isPlainTextCard(kind)) return screen->initPlainTextWithModel(model, label, row);
    if (internal::isCustomCard(kind)) return screen->initCustomCardViewWithModel(model, image, label, row);
    // displayCardADWithModel lets only text, custom and image cards through, so what is left here
    // is an image card.
    screen->initCardViewWithModel(model, image, label, row);
  });
}

// The flag is read when a card is asked for on the work queue, so a change counts only for
// requests not yet sent.
void OLPCardMessage::setDebugMode(bool debugMode) {
  OLPCardMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  self.debugMode_ = debugMode;
}

bool OLPCardMessage::debugMode() {
  OLPCardMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  return self.debugMode_;
}

void OLPCardMessage::setOLCustomCardMessageCloseButtonDisplayMode(bool mode) {
  OLPCardMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  self.closebuttondisplaymode_ = mode;
}

void OLPCardMessage::setWebViewClassString(const std::string& className) {
  OLPCardMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  self.webViewClassString_ = className;
}

bool OLPCardMessage::closebuttondisplaymode() const {
  std::lock_guard lock(mutex_);
  return closebuttondisplaymode_;
}

std::string OLPCardMessage::webViewClassString() const {
  std::lock_guard lock(mutex_);
  return webViewClassString_;
}

std::vector<std::string> OLPCardMessage::initlabels() const {
  std::lock_guard lock(mutex_);
  return initlabels_;
}

// Hands out a shared pointer, so the model stays valid for the caller even if a later reply
// replaces the map's entry once the lock is released.
std::shared_ptr<OLPADModel> OLPCardMessage::initmodel(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = initmodels_.find(label);
  return it == initmodels_.end() ? nullptr : it->second;
}

// Returns a copy made under the lock. None means the label was requested without sizes or fonts of
// its own, or not at all.
std::optional<OLPCardSetting> OLPCardMessage::cardsetting(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = cardsetting_.find(label);
  if (it == cardsetting_.end()) return std::nullopt;
  return it->second;
}

// Gives the content last taken in for any label, fresh or stored, as all labels overwrite the same
// member.
nlohmann::json OLPCardMessage::cardDictionary() const {
  std::lock_guard lock(mutex_);
  return cardDictionary_;
}

}  // namespace notivo
