/*
 * Answers the settings table's questions from two title lists and turns a tapped row into its
 * action. The table, the header and the featured apps list are made on first use and then kept, so
 * a height query may be what creates the apps list. A tap passes through didSelectRowAt to
 * runAction, which goes by section and row number alone, so the order of the titles and the order
 * of the actions must stay the same.
 */
#include "Brenvik/Main/Setting/VC/BVSettingViewController.h"

#include <limits>

#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Main/Setting/View/MPSettingViewCell.h"
#include "Brenvik/Main/Stat/Track/BvMarket.h"
#include "Brenvik/Main/Stat/Track/Track.h"
#include "Brenvik/Util/Browser.h"
#include "platform/Hollin/FeedbackMailMaker.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/RT.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/foundation/URLText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace brenvik {
namespace {

// Serves both the table's row height and the frame each cell is given, so that the rounded outline
// fits the row.
constexpr double kRowHeight = 64;
constexpr double kHeaderBlockHeight = 160;
constexpr double kSectionGap = 10;

// The Chinese texts are themselves the localisation keys; the result keeps their order.
std::vector<std::string> localized(std::initializer_list<const char*> keys) {
  std::vector<std::string> texts;
  for (const char* key : keys) texts.push_back(hollin::__(key));
  return texts;
}

// Documents are opened over https: a page fetched over plain http could be replaced on the way.
void openDocument(const char* path) {
  // The host is joined to the path as it stands, so the path starts with a slash. An address that
  // fails either check below opens nothing.
  const std::string address = std::string(kDocumentsHost) + path;
  if (!foundation::isURLText(address)) return;
  if (!ui::Application::shared().canOpenURL(address)) return;
  openInBrowser(address);
}

}  // namespace

// A title's position is its row number: moving one here without moving its branch in runAction
// would make the row do something else.
BVSettingViewController::BVSettingViewController()
    : titlesForSection_0_(localized({"意见反馈", "分享给朋友们", "给我们好评"})),
      titlesForSection_1_(localized({"隐私政策", "用户协议"})) {}

BVSettingViewController::~BVSettingViewController() { hollin::LLog("", __FILE__, "deinit"); }

void BVSettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem().setTitle(hollin::__("设置"));
  view()->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xF7F7F7, 1.0), hollin::UIColor(0x000000, 1.0)));
  view()->addSubview(tableView());
  tableView()->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  // Reported on load rather than on appearing, so coming back from a pushed screen does not report
  // the page again.
  Track::trackPage(TrackPage::settings, true);
}

void BVSettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setNavigationBarShown(*this, true);
}

void BVSettingViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setNavigationBarShown(*this, false);
}

const std::shared_ptr<MPSettingHeaderView>& BVSettingViewController::headerView() {
  if (!headerView_) headerView_ = std::make_shared<MPSettingHeaderView>();
  return headerView_;
}

const std::shared_ptr<ui::TableView>& BVSettingViewController::tableView() {
  if (!tableView_) {
    tableView_ = makeFilterTable(ui::TableViewStyle::grouped, {0, 0, 30, 0}, self<BVSettingViewController>());
    // cellForRowAt dequeues by this identifier, so the nib is registered before the table is
    // handed out.
    tableView_->registerNib(MPSettingViewCell::nib(), kSettingCellIdentifier);
  }
  return tableView_;
}

const std::shared_ptr<SettingsFeaturedAppsView>& BVSettingViewController::featureApps() {
  if (!featureApps_) {
    featureApps_ = BvMarket::shared().makeFeaturedAppsView(hollin::Util::deviceWidth());
  }
  return featureApps_;
}

int BVSettingViewController::numberOfSections(ui::TableView&) { return 3; }

int BVSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
  if (section == 0) return static_cast<int>(titlesForSection_0_.size());
  if (section == 1) return static_cast<int>(titlesForSection_1_.size());
  return 0;
}

std::shared_ptr<ui::TableViewCell> BVSettingViewController::cellForRowAt(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<MPSettingViewCell>(tableView.dequeueReusableCell(kSettingCellIdentifier, indexPath));
  const std::vector<std::string>* titles = indexPath.section == 0   ? &titlesForSection_0_
                                           : indexPath.section == 1 ? &titlesForSection_1_
                                                                      : nullptr;
  const auto row = static_cast<size_t>(indexPath.row);
  // The label is held weakly; it is written only while it lives and the section has a title for
  // this row.
  if (auto label = cell->title.lock(); label && titles && row < titles->size()) label->setText((*titles)[row]);

  // The row's own size, so that the outline fits however the cell was last used.
  cell->setFrame({0, 0, tableView.bounds().width(), kRowHeight});
  // A row in the middle of a section gets no outline, so without this a reused cell would keep the
  // rounded corners of its former row.
  cell->layer().mask = nullptr;
  if (std::optional<ui::BezierPath> outline =
          settingRowOutline(cell->bounds(), indexPath.row, numberOfRowsInSection(tableView, indexPath.section))) {
    auto mask = std::make_shared<ui::ShapeLayer>();
    mask->path = *outline;
    cell->layer().mask = std::move(mask);
  }
  return cell;
}

double BVSettingViewController::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

double BVSettingViewController::heightForHeaderInSection(ui::TableView&, int section) {
  // The apps' part is the list view's own height. Three rows of 60 with insets of 5 and 7 give 160
  // + 192 = 352; with no apps the insets alone remain, 172.
  return section == 0 ? kHeaderBlockHeight + hollin::height(*featureApps()) : kSectionGap;
}

// Each call makes a new block but puts the same two kept views into it. Their constraints are
// therefore remade, not added to, since the earlier ones tie them to the previous block.
std::shared_ptr<ui::View> BVSettingViewController::viewForHeaderInSection(ui::TableView&, int section) {
  if (section != 0) return nullptr;
  auto block = std::make_shared<ui::View>(ui::Rect{0, 0, ui::Screen::main().bounds().width(), kHeaderBlockHeight});
  hollin::addSubviews(*block, {headerView(), featureApps()});
  headerView()->remakeConstraints([](ui::ConstraintMaker& make) {
    make.top().left().right().equalToSuperview();
    make.height().equalTo(kHeaderBlockHeight);
  });
  featureApps()->remakeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(headerView()->bottomAnchor());
    make.left().right().equalToSuperview();
    make.height().equalTo(hollin::height(*featureApps()));
  });
  return block;
}

void BVSettingViewController::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRow(indexPath, true);
  runAction(indexPath);
}

void BVSettingViewController::runAction(const ui::IndexPath& indexPath) {
  const int section = indexPath.section;
  const int row = indexPath.row;
  if (section == 0 && row == 0) {
    hollin::FeedbackMailMaker::shared().compose(self(), kSupportMailAddress);
    // The report labels are fixed texts, not localised ones, so a report reads the same in each
    // language. The share label is also shorter than its row's title. The document rows below
    // report nothing.
    Track::sendPageEvent(TrackEvent::settingPage, "意见反馈");
  } else if (section == 0 && row == 1) {
    hollin::Util::shareWithFriends(hollin::__("分享文案"), tableView()->cellForRowAt(indexPath), kStoreAppID);
    Track::sendPageEvent(TrackEvent::settingPage, "分享给朋友");
  } else if (section == 0 && row == 2) {
    hollin::RT::shared().requestReview();
    Track::sendPageEvent(TrackEvent::settingPage, "给我们好评");
  } else if (section == 1 && row == 0) {
    openDocument("/Quellary/PrivacyPolicy.html");
  } else if (section == 1 && row == 1) {
    openDocument("/Quellary/UserAgreement.html");
  }
}

}  // namespace brenvik
