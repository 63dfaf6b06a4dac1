/*
 * Shows the filter cards as a table with one section per entry of kFilterCards, and lets their
 * buttons switch a rule list or a web extension feature, or open a further screen. cellForRowAt
 * fills in a card's fixed texts and hands the cell to showCard, which reads the current switch,
 * builds the button handlers and leaves the visible state to showState. The screen keeps no switch
 * of its own: the values live in the MMKV store and the app group's defaults, and a change is
 * followed by a table reload that reads them again. The section number indexes kFilterCards and
 * the localized columns alike, so they must keep the same order.
 */
#include "Brenvik/Main/Filter/VC/BVFilterViewController.h"

#include "Brenvik/Main/Filter/VC/BVCustomBlockViewController.h"
#include "Brenvik/Main/Filter/VC/BVLangBlockViewController.h"
#include "Brenvik/Main/Filter/VC/FilterCards.h"
#include "Brenvik/Main/Filter/VC/FilterScreens.h"
#include "Brenvik/Main/Filter/View/BVCardRightImgTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVCardTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVCardTopImgTableViewCell.h"
#include "Brenvik/Main/Guide/BVTagGuideViewController.h"
#include "Brenvik/Main/Stat/Track/TextWidth.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/Notices.h"
#include "Brenvik/Util/Notifications.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/Haptica/Haptic.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/JGProgressHUD/ProgressHUD.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

constexpr double kFooterHeight = 15;
constexpr double kResultDisplayTime = 1.5;
// Passed to textWidth as the height when the width of an action button is measured.
constexpr double kActionButtonHeight = 35;

// Used both to register the nibs and to dequeue the cells, so the two sides cannot drift apart. A
// new CardCell value needs a case here and a registration in tableView().
const char* identifierOf(CardCell cell) {
  switch (cell) {
    case CardCell::beside:
      return "BVCardTableViewCell";
    case CardCell::rightImage:
      return "BVCardRightImgTableViewCell";
    case CardCell::topImage:
      return "BVCardTopImgTableViewCell";
  }
  return "";
}

// Cards that lead to a screen of their own. They have no off button, since their lists are
// switched on that screen.
bool isListCard(int section) { return section == kLanguagesSection || section == kCustomListsSection; }

// Attributed text is needed for the line spacing, which a label's plain text cannot carry. It
// brings its own font, colour and alignment along.
ui::AttributedString cardDescription(const std::string& text, ui::TextAlignment alignment) {
  ui::ParagraphStyle paragraph;
  paragraph.lineSpacing = 5;
  paragraph.lineBreakMode = ui::LineBreakMode::byTruncatingTail;
  paragraph.alignment = alignment;
  return ui::AttributedString(text,
                              {ui::Font::systemFont(hollin::Util::isIPad() ? 20 : 15, ui::FontWeight::regular),
                               hollin::Util::getColor(ui::Color::lightGray(), ui::Color::lightGray()), paragraph});
}

// Takes one text member from each card and translates it, in the order of kFilterCards, so entry n
// belongs to section n. This runs once, when the screen is constructed.
std::vector<std::string> localizedColumn(const char* FilterCard::*column) {
  std::vector<std::string> texts;
  for (const FilterCard& card : kFilterCards) texts.push_back(hollin::__(card.*column));
  return texts;
}

}  // namespace

BVFilterViewController::BVFilterViewController()
    : titlesForRow_(localizedColumn(&FilterCard::title)),
      subTitlesForRow_(localizedColumn(&FilterCard::subtitle)),
      buttonTitlesForRow_(localizedColumn(&FilterCard::buttonTitle)) {
  for (const FilterCard& card : kFilterCards) iconForRow_.push_back(ui::Image::named(card.image));
}

void BVFilterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(hollin::__("过滤器"));
  view()->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xF7F7F7, 1.0), ui::Color::black()));
  hollin::addSubviews(*view(), {tableView()});
  // The observer is a member of this screen, so a strong reference in its handler would keep the
  // screen alive for good.
  std::weak_ptr<BVFilterViewController> weakSelf = self<BVFilterViewController>();
  filterChanged_ = ScopedObserver(kBlockFilterChangedNotification, [weakSelf](const foundation::Notification&) {
    if (auto strong = weakSelf.lock()) strong->reloadTableView();
  });
  tableView()->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(16);
    make.top().bottom().equalToSuperview();
  });
}

void BVFilterViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The language and custom list screens can change what their cards show, so the states are read
  // again whenever this screen comes back.
  tableView()->reloadData();
  setNavigationBarShown(*this, true);
}

void BVFilterViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setNavigationBarShown(*this, false);
}

// Built on first use. The three nibs are registered before the table is handed out, because
// dequeuing a cell under an unregistered identifier is an error.
const std::shared_ptr<ui::TableView>& BVFilterViewController::tableView() {
  if (!tableView_) {
    tableView_ = makeFilterTable(ui::TableViewStyle::plain, {10, 0, 0, 0}, self<BVFilterViewController>());
    tableView_->registerNib(BVCardTableViewCell::nib(), identifierOf(CardCell::beside));
    tableView_->registerNib(BVCardRightImgTableViewCell::nib(), identifierOf(CardCell::rightImage));
    tableView_->registerNib(BVCardTopImgTableViewCell::nib(), identifierOf(CardCell::topImage));
  }
  return tableView_;
}

// The reload is queued, so it runs after the code that asked for it has returned. setSafetyList
// depends on this: it asks for the redraw first and calls switchList afterwards, and the cards are
// still drawn last.
void BVFilterViewController::reloadTableView() {
  std::weak_ptr<BVFilterViewController> weakSelf = self<BVFilterViewController>();
  dispatch::Queue::main()->async([weakSelf] {
    if (auto strong = weakSelf.lock()) strong->tableView()->reloadData();
  });
}

// Each card is a section with a single row, which lets the clear footer form the 15-point gap
// between cards. Code that handles a tap therefore looks at the section and never at the row.
int BVFilterViewController::numberOfSections(ui::TableView&) { return static_cast<int>(titlesForRow_.size()); }

int BVFilterViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

double BVFilterViewController::heightForRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
  return kFilterCards[static_cast<size_t>(indexPath.section)].rowHeight;
}

double BVFilterViewController::heightForFooterInSection(ui::TableView&, int) { return kFooterHeight; }

std::shared_ptr<ui::View> BVFilterViewController::viewForFooterInSection(ui::TableView&, int) {
  auto footer = std::make_shared<ui::View>();
  footer->setBackgroundColor(ui::Color::clear());
  return footer;
}

// Cells are reused between cards of the same layout, so whatever differs between such cards has to
// be set on each call. The outlets are weak and checked one by one, which lets a layout do without
// some of them; the cell itself must be a BVCardCell.
std::shared_ptr<ui::TableViewCell> BVFilterViewController::cellForRowAt(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  const int section = indexPath.section;
  const auto s = static_cast<size_t>(section);
  const FilterCard& card = kFilterCards[s];
  auto cell = std::dynamic_pointer_cast<BVCardCell>(tableView.dequeueReusableCell(identifierOf(card.cell), indexPath));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);

  // The tag guide card has no on state, so showState keeps this label hidden there and it needs no
  // text.
  if (section != kTagGuideSection) {
    if (auto label = cell->enableTitleLbl.lock()) label->setText(hollin::__("拦截防护中"));
  }
  if (auto disable = cell->disableBtn.lock()) {
    if (isListCard(section)) disable->setHidden(true);
    if (section != kTagGuideSection && !isListCard(section)) {
      disable->setTitle(hollin::__("关闭拦截"), ui::ControlStateBit::normal);
    }
  }
  if (auto image = cell->imgView.lock()) image->setImage(iconForRow_[s]);
  if (auto title = cell->mainTitleLbl.lock()) title->setText(titlesForRow_[s]);
  if (auto action = cell->actionBtn.lock()) action->setTitle(buttonTitlesForRow_[s], ui::ControlStateBit::normal);
  // HelpButton::none leaves the button as the layout has it; the other values hide or show it
  // explicitly.
  if (auto* helpCell = dynamic_cast<BVHelpCardCell*>(cell.get()); helpCell && card.help != HelpButton::none) {
    if (auto help = helpCell->helpButton.lock()) help->setHidden(card.help == HelpButton::hidden);
  }
  if (auto subtitle = cell->subTitleLbl.lock()) {
    subtitle->setAttributedText(cardDescription(subTitlesForRow_[s], card.subtitleAlignment));
  }
  // The button is as wide as its title plus 30 points: a title measured at 56 gives 86. Layouts
  // without a width constraint are skipped.
  if (auto width = cell->actionButtonWidth()) {
    width->setConstant(textWidth(buttonTitlesForRow_[s], ui::Font::systemFont(14), kActionButtonHeight) + 30);
  }
  showCard(*cell, section);
  return cell;
}

// Picks the card's kind by section, reads whether it is on and builds the handlers that apply to
// it. Handlers capture the screen weakly, because the screen's table owns the cells that hold
// them.
void BVFilterViewController::showCard(BVCardCell& cell, int section) {
  std::weak_ptr<BVFilterViewController> weakSelf = self<BVFilterViewController>();
  BVCardCell::TapActionHandler action;
  BVCardCell::TapActionHandler disable;
  BVCardCell::TapActionHandler help;
  bool isOn = false;
  if (section == kExpandWebPageSection || section == kAntiJumpSection) {
    const auto feature =
        section == kExpandWebPageSection ? WebExtensionFeature::expandWebPage : WebExtensionFeature::antiJump;
    std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::suite(kAppGroupIdentifier);
    const char* flag = feature == WebExtensionFeature::expandWebPage ? kExpandWebPageEnabledKey : kAntiJumpEnabledKey;
    isOn = !defaults || defaults->boolForKey(flag);
    const int64_t version = defaults ? defaults->integerForKey(kRulesVersionNumberKey) : 0;
    // Captures the defaults and the version read for this drawing, so a tap passes on these values
    // without reading them again.
    auto update = [weakSelf, feature, defaults, version](bool on) {
      if (auto strong = weakSelf.lock()) strong->switchWebExtension(feature, on, defaults, version);
    };
    action = [update] { update(true); };
    disable = [update] { update(false); };
    help = [] { showEnableTagBlockingAlert(); };
  } else if (section == kTagGuideSection) {
    action = [weakSelf] {
      if (auto strong = weakSelf.lock()) strong->showTagGuide();
    };
  } else if (isListCard(section)) {
    // Both sources are numbers, and 1 or more counts as on: with no language enabled the card is
    // off, with one it is on.
    isOn = (section == kLanguagesSection ? UD::enabledLanguageCount() : UD::customListState()) >= 1;
    action = [weakSelf, section] {
      if (auto strong = weakSelf.lock()) strong->openScreenOfSection(section);
    };
  } else {
    // An owned copy, because the handlers below keep the key long after this call has ended.
    const std::string key(kFilterCards[static_cast<size_t>(section)].safetyListKey);
    std::shared_ptr<mmkv::MMKV> store = UD::store();
    // An unavailable store or a key that was never written shows the card as off.
    isOn = store && store->getBoolForKey(key, false);
    auto set = [weakSelf, key](bool on) {
      if (auto strong = weakSelf.lock()) strong->setSafetyList(key, on);
    };
    action = [set] { set(true); };
    disable = [set] { set(false); };
  }
  showState(cell, section, isOn);
  // Set even when empty, so that a reused cell drops the handlers of the card it showed before.
  cell.setActionBtnTapActionHandler(std::move(action));
  cell.setDisableBtnTapActionHandler(std::move(disable));
  if (auto* helpCell = dynamic_cast<BVHelpCardCell*>(&cell)) helpCell->setHelpBtnTapActionHandler(std::move(help));
}

// A switchable card shows exactly one of its two buttons: the action button while off, the disable
// button while on. A list card that is on shows neither and is opened by tapping its row. The tag
// guide keeps its action button whatever isOn says. Each view is set in both directions because
// the cell may come from a card in the other state.
void BVFilterViewController::showState(BVCardCell& cell, int section, bool isOn) {
  const bool on = isOn && section != kTagGuideSection;
  if (auto action = cell.actionBtn.lock()) action->setHidden(on);
  if (auto disable = cell.disableBtn.lock()) disable->setHidden(!on || isListCard(section));
  if (auto icon = cell.enableIconView.lock()) {
    icon->setHidden(!on);
    if (on) icon->setImage(hollin::tinted(ui::Image::named("AdBlock_TabBar"), hollin::UIColor(0x4F7C65, 1.0)));
  }
  if (auto title = cell.enableTitleLbl.lock()) title->setHidden(!on);
  cell.setBackgroundColor(hollin::UIColor(on ? 0x1A252F : 0x121212, 1.0));
}

// A tap on the row does something only for the two list cards; for other sections
// openScreenOfSection finds no match and the row is merely deselected.
void BVFilterViewController::didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRow(indexPath, true);
  openScreenOfSection(indexPath.section);
}

void BVFilterViewController::openScreenOfSection(int section) {
  if (section == kCustomListsSection) pushFrom(*this, std::make_shared<BVCustomBlockViewController>());
  if (section == kLanguagesSection) pushFrom(*this, std::make_shared<BVLangBlockViewController>());
}

// Goes the same way as the card's buttons, including the system version check and the result
// display.
void BVFilterViewController::updateExpandWebPage(bool isOn, const std::shared_ptr<foundation::UserDefaults>& defaults,
                                                 int64_t version) {
  switchWebExtension(WebExtensionFeature::expandWebPage, isOn, defaults, version);
}

void BVFilterViewController::updateAntiJump(bool isOn, const std::shared_ptr<foundation::UserDefaults>& defaults,
                                            int64_t version) {
  switchWebExtension(WebExtensionFeature::antiJump, isOn, defaults, version);
}

// Both checks come before anything is stored, so a refused switch leaves the settings and the card
// as they were. On success the feature is stored before the redraw is requested, since showCard
// reads the flag back from the same defaults.
void BVFilterViewController::switchWebExtension(WebExtensionFeature feature, bool isOn,
                                                const std::shared_ptr<foundation::UserDefaults>& defaults,
                                                int64_t version) {
  // Safari on iOS runs web extensions from iOS 15 on, so on older systems the switch would have no
  // effect.
  if (!device::systemVersionAtLeast("15.0")) return showRequiresIOS15Alert();
  if (!defaults) {
    hollin::LLog("The web extension's settings cannot be stored: the app group's defaults are unavailable");
    return showRebuildFailedDisplay();
  }
  storeWebExtensionFeature(*defaults, feature, isOn, version);
  auto hud = std::make_shared<jgprogresshud::ProgressHUD>(jgprogresshud::Style::dark);
  hud->setIndicatorView(std::make_shared<jgprogresshud::SuccessIndicatorView>());
  hud->textLabel()->setText(hollin::__("处理完成"));
  hud->show(hollin::Util::topViewController()->view(), true);
  // Only schedules the dismissal, so the redraw and the haptic signal follow at once while the
  // message stays for 1.5 s.
  hud->dismiss(kResultDisplayTime, true);
  reloadTableView();
  haptica::Haptic::notification(haptica::NotificationType::success).generate();
}

// Open to the same systems as the web extension switches; older ones get the alert and no guide.
void BVFilterViewController::showTagGuide() {
  if (!device::systemVersionAtLeast("15.0")) return showRequiresIOS15Alert();
  present(std::make_shared<BVTagGuideViewController>(), true);
}

// Safety lists feed a single blocker, so only that one is passed to switchList. The web extension
// features take the other route, through the app group's defaults.
void BVFilterViewController::setSafetyList(const std::string& key, bool isOn) {
  // Redrawn whatever the reload answers, so the card never shows the opposite of the stored switch.
  reloadTableView();
  switchList(key, isOn, BlockExtenionType::safety);
}

}  // namespace brenvik
