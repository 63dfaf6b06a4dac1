/*
 * Takes a launch message from request to picture. The window goes up first; the reply, or the
 * newest stored row when there is no usable reply, becomes launchModel_, and the stored row of
 * that message then decides by policy, last display and count whether it is shown. The later steps
 * read launchModel_ and noDataDuration_, so they depend on the request and the reply having been
 * handled before them. When nothing may be shown, or a picture does not arrive, the screen's
 * no-data timer takes the window away.
 */
#include "Notivo/InApp/Display/OLPLaunchMessage.h"

#include "Notivo/InApp/Display/CardScreen.h"
#include "Notivo/InApp/Display/DisplayLayer.h"
#include "Notivo/InApp/Display/ServiceReply.h"
#include "Notivo/InApp/Display/DisplayStatistics.h"
#include "Notivo/InApp/Display/ImageWait.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPDownloadManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/PushLayer.h"
#include "platform/ui/Application.h"

namespace notivo {
namespace {

// Positions in a launch row, counted from 0. A row that was not found is empty, so code checks the
// size or emptiness before it indexes.
enum LaunchColumn { kMsgId = 0, kDisplayTimes = 3, kDisplayTime = 4, kContent = 5, kTopImage = 7, kBottomImage = 8 };
// Stored in the bottom picture's place for a one-picture message; removeCache leaves it out of the
// pictures to keep.
constexpr const char* kNoBottomImage = "noexistent";
constexpr int kPictureWaitSeconds = 2;

// Serves the live reply and the stored content alike, because a row keeps the whole reply and not
// just its launch part.
std::shared_ptr<OLPADModel> launchModelOf(const nlohmann::json& response) {
  return OLPADModel::infoWithDict(OLPBaseModel::entry(OLPBaseModel::entry(response, "data"), "launch"));
}

std::string msgIdOf(const OLPADModel& model) { return OLPBaseModel::stringValue(model.msg_id()); }
std::int64_t msgTypeOf(const OLPADModel& model) { return OLPBaseModel::integerValue(model.msg_type()); }

// Reads the store anew on each call, so a row fetched earlier does not show writes made since.
OLPRow rowOf(const OLPADModel& model) {
  return OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPLaunchCacheTable, msgIdOf(model));
}

}  // namespace

// The screen gets the web-page class through a callback, so a name set later still reaches it. The
// callback uses members declared after screen_ and must not run while the screen is being
// constructed.
OLPLaunchMessage::OLPLaunchMessage()
    : screen_(std::make_shared<internal::LaunchScreen>([this] { return webViewClassString(); })) {
  createDB();
  // The observer holds a plain this, as weak_from_this gives nothing inside a constructor; the
  // destructor therefore has to remove it.
  backgroundObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      ui::UIApplicationDidEnterBackgroundNotification, [this](const foundation::Notification&) { removeCache(); });
}

OLPLaunchMessage::~OLPLaunchMessage() { foundation::NotificationCenter::defaultCenter().removeObserver(backgroundObserver_); }

// The instance must be owned by a shared_ptr: the reply and picture callbacks hold weak_from_this,
// which would otherwise be empty and drop their results.
OLPLaunchMessage& OLPLaunchMessage::sharedInstance() {
  internal::DisplayLayer& layer = internal::displayLayer();
  return internal::madeOnce(layer.launchOnce, layer.launch, [] { return std::make_shared<OLPLaunchMessage>(); });
}

void OLPLaunchMessage::createDB() {
  file_ = OLPMessageStore::open(OLPCacheTable::launch);
}

void OLPLaunchMessage::initLaunchMessage() {
  OLPLaunchMessage& self = sharedInstance();
  // The window comes before the request, so the launch image covers the screen while the answer is
  // on its way.
  self.screen_->showWindow();
  self.requestLaunchMessage();
}

void OLPLaunchMessage::requestLaunchMessage() {
  OLPADTool::postCacheStatistics();
  // With 0 the no-data timer takes the window away without a further wait.
  noDataDuration_ = 0;
  // The error is ignored here: a failed request is recognised in dealWithResponse by its missing
  // success text.
  OLPNetworkLogic::getLaunchMessageWithPmode(
      debugMode() ? "0" : "1",
      [weak = weak_from_this()](std::optional<nlohmann::json> response, std::optional<foundation::Error>) {
        if (auto self = weak.lock()) self->dealWithResponse(response);
      });
}

// A missing success text and "requesttoofast" both fall back on the stored message. A "fail" does
// too, but with "no message" the stored rows are revoked first, so that none of them stands in.
void OLPLaunchMessage::dealWithResponse(const std::optional<nlohmann::json>& response) {
  const std::string success = internal::replyText(response, "success");
  if (success.empty() || success == "requesttoofast") {
    dealWithLogicWhenRequestFail();
  } else if (success == "fail") {
    if (internal::replyText(response, "error") == "no message") {
      OLPMessageStore::revokeAll(OLPCacheTable::launch);
    }
    dealWithLogicWhenRequestFail();
  } else if (success == "ok") {
    launchDictionary_ = *response;
    launchModel_ = launchModelOf(*response);
    OLPRow newest = OLPDBManager::shareDataBaseHandle().selectNewlyWithTableName(kOLPLaunchCacheTable);
    // A message that is already the newest row is not saved again, so its count and last display
    // survive: one with 1 of 3 displays left stays at 1.
    if (newest.empty() || newest[kMsgId] != msgIdOf(*launchModel_)) saveNewMessageDataWithresponseObject(*response);
  } else {
    screen_->startNoDataDispath_tiemr(noDataDuration_);
  }
  // The frames have to be set before dealWithLogic, which puts a cached picture on screen within
  // the same call.
  if (launchModel_) screen_->initViewFrame(*launchModel_);
  if (!success.empty()) ui::Application::shared().setStatusBarHidden(true);
  dealWithLogic();
}

// Expects launchModel_ to be made from this same response already. The count, the window and the
// picture addresses come from the model, the content column from the response.
void OLPLaunchMessage::saveNewMessageDataWithresponseObject(const nlohmann::json& response) {
  const OLPADModel& model = *launchModel_;
  const std::string msgId = msgIdOf(model);
  if (msgId.empty()) return;
  const std::string top = OLPBaseModel::stringValue(model.msg_info().image().imageurl());
  const std::string bottom = OLPBaseModel::stringValue(model.msg_info().bottom_image().imageurl());
  const bool onePicture = msgTypeOf(model) == 0;
  // The replace handler puts a substitute character for invalid UTF-8, where the default handler
  // would throw. The text is parsed again by dealWithLogicWhenRequestFail.
  OLPMessageStore::insertLaunchMessage(msgId, OLPADTool::getNowDateStr(),
                                       OLPBaseModel::stringValue(model.policy().expire_time()), dealwithShowtimes(),
                                       response.dump(4, ' ', false, nlohmann::json::error_handler_t::replace), top,
                                       onePicture ? kNoBottomImage : bottom);
  std::vector<std::string> pictures;
  if (!top.empty()) pictures.push_back(top);
  if (!onePicture && !bottom.empty()) pictures.push_back(bottom);
  // Starting the download now gives displayLaunchAD a chance to find the picture cached; otherwise
  // it waits for it.
  OLPDownloadManager::startDownloadImageWithUrlArray(pictures);
  OLPMessageStore::createStatistics(msgId, msgTypeOf(model));
}

// A show_times of 3 gives 3, while 0 gives -1. Zero cannot be stored for unlimited, because a
// stored 0 means used up; counting down from -1 moves away from 0.
std::int64_t OLPLaunchMessage::dealwithShowtimes() const {
  std::int64_t times = launchModel_ ? OLPBaseModel::integerValue(launchModel_->policy().show_times()) : 0;
  return times == 0 ? -1 : times;
}

void OLPLaunchMessage::dealWithLogicWhenRequestFail() {
  OLPRow row = OLPDBManager::shareDataBaseHandle().selectNewlyWithTableName(kOLPLaunchCacheTable);
  // Parsing without exceptions turns broken content into a discarded value, which is no object and
  // so ends in the no-data timer, like a missing row.
  nlohmann::json content =
      row.size() > kContent ? nlohmann::json::parse(row[kContent], nullptr, false) : nlohmann::json();
  if (!content.is_object()) return screen_->startNoDataDispath_tiemr(noDataDuration_);
  launchDictionary_ = content;
  launchModel_ = launchModelOf(content);
}

void OLPLaunchMessage::dealWithLogic() {
  OLPRow row = launchModel_ ? rowOf(*launchModel_) : OLPRow();
  // kDisplayTime is the highest position read below, so this one check covers both columns as well
  // as an empty row.
  if (row.size() <= kDisplayTime) return screen_->startNoDataDispath_tiemr(noDataDuration_);
  const OLPPolicyModel& policy = launchModel_->policy();
  const std::int64_t showType = OLPBaseModel::integerValue(policy.show_type());
  const bool valid = OLPADTool::isValidWithStartTime(policy.start_time(), policy.expire_time());
  if ((showType != 0 && showType != 1) || !valid) return screen_->startNoDataDispath_tiemr(noDataDuration_);
  // Show type 1 counts per day: once the last display lies on an earlier day, the full count is
  // written back.
  if (showType == 1 && OLPADTool::differenceWithAnotherDay(row[kDisplayTime]) > 0) {
    OLPMessageStore::setDisplayTimes(OLPCacheTable::launch, msgIdOf(*launchModel_), dealwithShowtimes());
  }
  // Decides on the row read before the renewal. A daily message at 0 is renewed in the store but
  // stays hidden at this launch, and can be shown at the next.
  if (OLPBaseModel::integerValue(row[kDisplayTimes]) == 0) return screen_->startNoDataDispath_tiemr(noDataDuration_);
  displayLaunchAD();
}

void OLPLaunchMessage::displayLaunchAD() {
  OLPRow row = rowOf(*launchModel_);
  if (row.empty()) return screen_->startNoDataDispath_tiemr(noDataDuration_);
  const std::string url = OLPBaseModel::stringValue(launchModel_->msg_info().image().imageurl());
  if (auto image = OLPDownloadManager::getImageByUrl(url)) return dealWithTopStatWithResult(row, std::move(image));
  // The row is captured by copy, since the picture may arrive after this call has returned.
  waitForPicture(url, [weak = weak_from_this(), row](std::shared_ptr<ui::Image> image) {
    if (auto self = weak.lock()) self->dealWithTopStatWithResult(row, std::move(image));
  });
}

// With type 0 the one picture completes the message. Otherwise nothing is counted yet: the display
// is recorded when the bottom picture is there too, so two pictures make one display.
void OLPLaunchMessage::dealWithTopStatWithResult(const OLPRow& row, std::shared_ptr<ui::Image> image) {
  screen_->setMessageImage(std::move(image));
  if (msgTypeOf(*launchModel_) != 0) return displayBottom();
  recordDisplay(row, true);
  screen_->setupAdImgViewAndSkipButton(launchModel_);
}

void OLPLaunchMessage::displayBottom() {
  OLPRow row = rowOf(*launchModel_);
  if (row.empty()) return;
  const std::string url = OLPBaseModel::stringValue(launchModel_->msg_info().bottom_image().imageurl());
  if (auto image = OLPDownloadManager::getImageByUrl(url)) return dealWithBottomStatWithResult(row, std::move(image));
  waitForPicture(url, [weak = weak_from_this(), row](std::shared_ptr<ui::Image> image) {
    if (auto self = weak.lock()) self->dealWithBottomStatWithResult(row, std::move(image));
  });
}

void OLPLaunchMessage::dealWithBottomStatWithResult(const OLPRow& row, std::shared_ptr<ui::Image> image) {
  screen_->setBottomImage(std::move(image));
  recordDisplay(row, false);
  screen_->setupAdImgViewAndSkipButton(launchModel_);
}

// Both orders write the same two values; stampFirst only chooses whether the display time goes
// before or after the count.
void OLPLaunchMessage::recordDisplay(const OLPRow& row, bool stampFirst) {
  const std::string msgId = msgIdOf(*launchModel_);
  if (stampFirst) OLPMessageStore::setDisplayTime(OLPCacheTable::launch, msgId, OLPADTool::getNowDateStr());
  // A count of 0 is left alone, because taking one off would give -1, which means unlimited.
  if (row.size() > kDisplayTimes && OLPBaseModel::integerValue(row[kDisplayTimes]) != 0) {
    OLPMessageStore::countDownDisplayTimes(OLPCacheTable::launch, msgId);
  }
  if (!stampFirst) OLPMessageStore::setDisplayTime(OLPCacheTable::launch, msgId, OLPADTool::getNowDateStr());
  internal::sendDisplayReport(*launchModel_);
}

void OLPLaunchMessage::waitForPicture(const std::string& url, std::function<void(std::shared_ptr<ui::Image>)> arrived) {
  internal::ImageWait::start(url, kPictureWaitSeconds, std::move(arrived),
                             [screen = std::weak_ptr<internal::LaunchScreen>(screen_), duration = noDataDuration_] {
                               if (auto shown = screen.lock()) shown->startNoDataDispath_tiemr(duration);
                             });
}

// Uses one moment for all the steps. Launch and card pictures share one cache, so the pictures of
// both tables have to be gathered before the rest is deleted; without the card loop, pictures of
// valid cards would go as well.
void OLPLaunchMessage::removeCache() {
  const std::string now = OLPADTool::getNowDateStr();
  std::vector<std::string> keep;
  for (const OLPRow& row : OLPMessageStore::unexpiredRows(OLPCacheTable::launch, now)) {
    if (row.size() > kTopImage) keep.push_back(row[kTopImage]);
    if (row.size() > kBottomImage && row[kBottomImage] != kNoBottomImage) keep.push_back(row[kBottomImage]);
  }
  for (const OLPRow& row : OLPMessageStore::unexpiredRows(OLPCacheTable::card, now)) {
    if (row.size() > internal::kCardImageColumn && row[internal::kCardImageColumn] != kNoBottomImage) keep.push_back(row[internal::kCardImageColumn]);
  }
  OLPDownloadManager::removExpireImageWithUrlArray(keep);
  OLPMessageStore::deleteExpired(OLPCacheTable::launch, now);
  OLPMessageStore::deleteExpired(OLPCacheTable::card, now);
}

// The mode is read when a request is sent, so it has to be set before initLaunchMessage to affect
// that launch.
void OLPLaunchMessage::setDebugMode(bool debugMode) {
  OLPLaunchMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  self.debugMode_ = debugMode;
}

bool OLPLaunchMessage::debugMode() {
  OLPLaunchMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  return self.debugMode_;
}

void OLPLaunchMessage::setWebViewClassString(const std::string& className) {
  OLPLaunchMessage& self = sharedInstance();
  std::lock_guard lock(self.mutex_);
  self.webViewClassString_ = className;
}

// Returns a copy made under the lock, so the caller's text does not change when another thread
// sets a new name.
std::string OLPLaunchMessage::webViewClassString() const {
  std::lock_guard lock(mutex_);
  return webViewClassString_;
}

}  // namespace notivo
