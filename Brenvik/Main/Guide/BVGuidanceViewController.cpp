/*
 * Shows the activation guide as a fixed column: header, lead text, title, accent line and a table
 * of steps. The step texts are made in the constructor, while the views are made by getters on
 * first use and kept. viewDidLoad calls those getters to add and constrain the views, and the
 * controller then serves the table as its own data source and delegate. Adding or removing a step
 * in localizedSteps() changes the row count and the numbering with it.
 */
#include "Brenvik/Main/Guide/BVGuidanceViewController.h"

#include "Brenvik/Main/Guide/BVGuidanceStepTableViewCell.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/foundation/Format.h"

namespace brenvik {
namespace {

constexpr const char* kStepCellIdentifier = "GuidanceStepTableViewCell";
constexpr double kStepRowHeight = 60;

// The order here is the order on screen, since the badge numbers come from the row index. The last
// text is a format that receives the app's name, giving for example "打开<Brenvik>".
std::vector<std::string> localizedSteps() {
  return {
      hollin::__("退出应用返回桌面，打开手机的<设置>"),
      hollin::__("找到并点击<Safari浏览器>"),
      hollin::__("找到并点击<内容拦截器>"),
      foundation::format(hollin::__("打开<广告拦截器>"), {hollin::Util::appName()}),
  };
}

}  // namespace

// The texts are looked up once, so a page that already exists keeps its language.
BVGuidanceViewController::BVGuidanceViewController() : guidanceData_(localizedSteps()) {}

// The log line shows when the page is really released.
BVGuidanceViewController::~BVGuidanceViewController() { hollin::LLog("BVGuidanceViewController deinit"); }

void BVGuidanceViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::whiteColor());
  // All five views must be in the hierarchy before the constraints below, which tie each one to
  // the superview or to the view above it.
  hollin::addSubviews(*view(), {topView(), tipLabel(), activationLabel(), line(), tableView()});

  // The fixed heights add up from here: the header ends at 200, the lead text at 222 and the title
  // at 266. The accent line covers 276 to 281, and the table starts at 291.
  topView()->makeConstraints([](ui::ConstraintMaker& make) {
    make.top().left().right().equalToSuperview();
    make.height().equalTo(200);
  });
  tipLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(20);
    make.top().equalTo(topView()->bottomAnchor());
    make.height().equalTo(22);
  });
  activationLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(20);
    make.top().equalTo(tipLabel()->bottomAnchor());
    make.height().equalTo(44);
  });
  line()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.width().equalTo(80);
    make.height().equalTo(5);
    make.left().equalToSuperview().offset(20);
    make.top().equalTo(activationLabel()->bottomAnchor()).offset(10);
  });
  tableView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview();
    make.top().equalTo(line()->bottomAnchor()).offset(10);
    make.bottom().equalToSuperview().offset(hollin::Util::safeAreaInsets().bottom);
  });
}

// Like the other getters here, it builds the view on the first call and returns the same one
// afterwards, so it also works before the page is loaded.
const std::shared_ptr<BVHomeTopView>& BVGuidanceViewController::topView() {
  if (!topView_) {
    topView_ = std::make_shared<BVHomeTopView>();
    // The header view is shared with the home page's code; here its monitor part is hidden and
    // only the title states that blocking is off.
    topView_->monitorView()->setHidden(true);
    topView_->titleLabel()->setText(hollin::__("拦截未开启"));
  }
  return topView_;
}

const std::shared_ptr<ui::Label>& BVGuidanceViewController::tipLabel() {
  if (!tipLabel_) {
    tipLabel_ = std::make_shared<ui::Label>();
    tipLabel_->setText(hollin::__("简单的设置"));
    tipLabel_->setTextAlignment(ui::TextAlignment::left);
    tipLabel_->setFont(ui::Font::systemFont(14));
    tipLabel_->setTextColor(hollin::UIColor(0x4F4F4F, 1.0));
  }
  return tipLabel_;
}

const std::shared_ptr<ui::Label>& BVGuidanceViewController::activationLabel() {
  if (!activationLabel_) {
    activationLabel_ = std::make_shared<ui::Label>();
    activationLabel_->setText(foundation::format(hollin::__("激活广告拦截器"), {hollin::Util::appName()}));
    activationLabel_->setTextAlignment(ui::TextAlignment::left);
    // The idiom is read when the label is first made, and the font is not updated afterwards.
    activationLabel_->setFont(ui::Font::systemFont(hollin::Util::isIPad() ? 35 : 28, ui::FontWeight::semibold));
    activationLabel_->setTextColor(ui::Color::black());
    // The app's name is part of the text, so its length varies; a long one shrinks to fit the
    // line.
    activationLabel_->setAdjustsFontSizeToFitWidth(true);
  }
  return activationLabel_;
}

const std::shared_ptr<ui::View>& BVGuidanceViewController::line() {
  if (!line_) {
    line_ = std::make_shared<ui::View>();
    line_->setBackgroundColor(hollin::UIColor(0x76CBB9, 1.0));
  }
  return line_;
}

const std::shared_ptr<ui::TableView>& BVGuidanceViewController::tableView() {
  if (!tableView_) {
    auto table = std::make_shared<ui::TableView>(ui::Rect{}, ui::TableViewStyle::plain);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::none);
    table->setShowsVerticalScrollIndicator(false);
    table->setBackgroundColor(ui::Color::clear());
    table->setAllowsSelection(false);
    // With scrolling off, all rows have to fit in the table's frame: four rows of 60 points need
    // 240.
    table->setScrollEnabled(false);
    table->registerClass<BVGuidanceStepTableViewCell>(kStepCellIdentifier);
    // The table takes the controller as a shared pointer. None exists while the constructor runs,
    // so the table is made on demand, and the controller must be held by a shared_ptr by the time
    // this is called.
    std::shared_ptr<BVGuidanceViewController> strong = self<BVGuidanceViewController>();
    table->setDataSource(strong);
    table->setDelegate(strong);
    tableView_ = std::move(table);
  }
  return tableView_;
}

// The section is ignored; the same steps would be returned for each one.
int BVGuidanceViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(guidanceData_.size());
}

double BVGuidanceViewController::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return kStepRowHeight; }

std::shared_ptr<ui::TableViewCell> BVGuidanceViewController::cellForRowAt(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<BVGuidanceStepTableViewCell>(
      tableView.dequeueReusableCell(kStepCellIdentifier, indexPath));
  // Also covers a dequeued cell of another type, for which the cast gives null.
  if (!cell) {
    cell = std::make_shared<BVGuidanceStepTableViewCell>(ui::TableViewCellStyle::defaultStyle, kStepCellIdentifier);
  }
  // Rows count from zero and badges from one, so row 0 shows "1". Both texts are set on each call,
  // which overwrites what a reused cell showed before.
  cell->stepBtn()->setTitle(std::to_string(indexPath.row + 1), ui::ControlStateBit::normal);
  // The index is not checked: it stays in range because numberOfRowsInSection reports the size of
  // this same vector.
  cell->stepTitle()->setText(guidanceData_[static_cast<size_t>(indexPath.row)]);
  return cell;
}

}  // namespace brenvik
