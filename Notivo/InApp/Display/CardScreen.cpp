/*
 * Builds in-app message cards as trees of tagged views and shows them one at a time over the key
 * window. A builder hands its finished view to showOrQueue, which either presents it or puts it
 * behind the card already there. A tap on a control goes through useControl for counting, and when
 * the card is to close, displayNextView removes it and presents the front of the queue. The parts
 * are not kept as members but found again by tag, so tags and nesting have to agree between
 * building, layout and taps. The handlers and the relayout read curModel_ and curLabel_, which
 * present alone sets.
 */
#include "Notivo/InApp/Display/CardScreen.h"

#include "Notivo/InApp/Display/CardGeometry.h"
#include "Notivo/InApp/Display/DisplayStatistics.h"
#include "Notivo/InApp/Display/InAppLink.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/internal/SystemVersion.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace notivo::internal {
namespace {

constexpr double kFadeIn = 0.5;

std::int64_t cardKindOf(const OLPADModel& model) { return OLPBaseModel::integerValue(model.msg_type()); }

// Equal sides count as portrait, since only a strictly greater width gives true: 812 by 375 is
// landscape, 375 by 812 is not.
bool isLandscapeScreen(ui::Rect screen) { return screen.width() > screen.height(); }

std::shared_ptr<ui::View> tagged(std::shared_ptr<ui::View> view, int tag) {
  view->setTag(tag);
  return view;
}

struct Container {
  std::shared_ptr<ui::View> container;
  std::shared_ptr<ui::View> card;
};

// The full-screen container with its dimming layer and an empty card of that background.
Container makeContainer(const ui::Color& cardBackground) {
  const ui::Rect screen = ui::Screen::main().bounds();
  auto container = tagged(std::make_shared<ui::View>(screen), kCardContainerTag);
  auto dimming = tagged(std::make_shared<ui::View>(screen), kCardDimmingTag);
  dimming->setBackgroundColor(ui::Color::black());
  dimming->setAlpha(0.6);
  // Added before the card so that it lies beneath it. The alpha is set on this sibling and not on
  // the container, which would dim the card as well.
  container->addSubview(dimming);
  // Made without a frame; layOut gives it one once the size for its kind is known.
  auto card = tagged(std::make_shared<ui::View>(), kCardViewTag);
  card->setBackgroundColor(cardBackground);
  container->addSubview(card);
  return {container, card};
}

// The view with the tag among the container's and the card's subviews.
ui::View* partWithTag(ui::View& container, int tag) { return container.viewWithTag(tag); }

// Visits the container's direct subviews and, one level deeper, those of the card. Both levels are
// needed because the close button and the app's own button sit on the container, while the image,
// title, text and plain-text button sit in the card.
template <typename Action>
void forEachPart(ui::View& container, Action action) {
  for (const auto& view : container.subviews()) {
    action(*view);
    if (view->tag() == kCardViewTag) {
      for (const auto& inner : view->subviews()) action(*inner);
    }
  }
}

}  // namespace

std::shared_ptr<ui::View> cardContainerOnKeyWindow() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return nullptr;
  const auto& subviews = window->subviews();
  // Walks from the last subview, the top-most, to the first and passes over views with other tags,
  // so a foreign view above the card doesn't hide it from the search.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if ((*it)->tag() == kCardContainerTag) return *it;
  }
  return nullptr;
}

void CardScreen::initCardViewWithModel(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image,
                                       const std::string& label, const OLPRow& row) {
  // The null test has to come first, because cardKindOf dereferences the model.
  if (!model || !isImageCard(cardKindOf(*model))) return;
  showOrQueue({model, label, buildImageCard(*model, std::move(image), true, nullptr), row});
}

void CardScreen::initCustomCardViewWithModel(const std::shared_ptr<OLPADModel>& model, std::shared_ptr<ui::Image> image,
                                             const std::string& label, const OLPRow& row) {
  if (!model || !isCustomCard(cardKindOf(*model))) return;
  // Without a setting for the label there is neither a size nor a button to use, so the card is
  // dropped unshown and unreported.
  std::optional<OLPCardSetting> setting = environment_.setting(label);
  if (!setting) return;
  auto container = buildImageCard(*model, std::move(image), setting->displaymode, &*setting);
  if (auto button = setting->button) {
    button->setTag(kCardOwnButtonTag);
    // The button comes from the setting with whatever actions it already carries; they are cleared
    // so that a tap runs custombuttonclick alone.
    button->removeActions(ui::ControlEvent::allEvents);
    button->addTarget(shared_from_this(), &CardScreen::custombuttonclick, ui::ControlEvent::touchUpInside);
    // Goes on the container, not the card. layOut never looks for this tag, so the button keeps
    // its frame when the card is laid out again.
    container->addSubview(button);
  }
  showOrQueue({model, label, container, row});
}

void CardScreen::initPlainTextWithModel(const std::shared_ptr<OLPADModel>& model, const std::string& label,
                                        const OLPRow& row) {
  if (!model || !isPlainTextCard(cardKindOf(*model))) return;
  std::optional<OLPCardSetting> setting = environment_.setting(label);
  if (!setting) return;
  showOrQueue({model, label, buildPlainTextCard(*model, *setting), row});
}

// A null setting is right for kinds whose design doesn't depend on one. The close button is a
// child of the container because it straddles the card's top right corner: a card at (37.5, 281)
// of 300 by 250 has that corner at (337.5, 281), the centre of a 24 by 24 button at (325.5, 269).
std::shared_ptr<ui::View> CardScreen::buildImageCard(const OLPADModel& model, std::shared_ptr<ui::Image> image,
                                                     bool withCloseButton, const OLPCardSetting* setting) {
  auto [container, card] = makeContainer(ui::Color::clear());
  if (withCloseButton) {
    auto close = OLPCardCloseButton::buttonWithType(ui::ButtonType::custom);
    close->setTag(kCardCloseButtonTag);
    close->setBackgroundColor(ui::Color::black());
    close->setCloseButtonTintColor(ui::Color::whiteColor());
    close->setClipsToBounds(false);
    // shared_from_this needs the screen to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    close->addTarget(shared_from_this(), &CardScreen::remove, ui::ControlEvent::touchUpInside);
    container->addSubview(close);
  }
  auto imageView = std::make_shared<ui::ImageView>(std::move(image));
  imageView->setTag(kCardImageTag);
  imageView->setBackgroundColor(ui::Color::clear());
  imageView->setUserInteractionEnabled(true);
  // Captured weakly because a queued entry is owned by this screen and owns the view: a strong
  // capture would close a cycle from the screen through the queue and view back to the screen.
  imageView->addGestureRecognizer(std::make_shared<ui::GestureRecognizer>([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->imagetap();
  }));
  card->addSubview(imageView);
  // Comes after the last addSubview, since layOut finds the parts by tag and skips those it can't
  // find.
  layOutAtBuild(*container, cardKindOf(model), setting);
  return container;
}

std::shared_ptr<ui::View> CardScreen::buildPlainTextCard(const OLPADModel& model, const OLPCardSetting& setting) {
  const OLPPlainTextModel& text = model.msg_info().plain_text();
  auto [container, card] = makeContainer(ui::Color::whiteColor());

  auto title = std::make_shared<ui::Label>();
  title->setTag(kCardTitleTag);
  // Each font falls back on its own when the setting has none: 20 for the title, 12 for the text,
  // 14 for the button.
  title->setFont(setting.titlefont.value_or(ui::Font::systemFont(20)));
  title->setTextAlignment(ui::TextAlignment::center);
  title->setText(OLPBaseModel::stringValue(text.title()));
  card->addSubview(title);
  auto content = std::make_shared<ui::TextView>();
  content->setTag(kCardContentTag);
  content->setFont(setting.contentfont.value_or(ui::Font::systemFont(12)));
  content->setEditable(false);
  content->setSelectable(false);
  content->setShowsVerticalScrollIndicator(false);
  content->setText(OLPBaseModel::stringValue(text.content()));
  card->addSubview(content);
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setTag(kCardButtonTag);
  button->titleLabel()->setFont(setting.buttonfont.value_or(ui::Font::systemFont(14)));
  button->setTitleColor(ui::Color::black(), ui::ControlStateBit::normal);
  button->setTitle(OLPBaseModel::stringValue(text.button_text()), ui::ControlStateBit::normal);
  button->layer().borderWidth = 1;
  button->layer().cornerRadius = 4;
  button->layer().borderColor = ui::Color::rgba(0.85, 0.85, 0.85, 1.0);
  button->addTarget(shared_from_this(), &CardScreen::plainbuttonclick, ui::ControlEvent::touchUpInside);
  card->addSubview(button);

  layOutAtBuild(*container, cardKindOf(model), nullptr);
  return container;
}

// Takes the shape from the screen's bounds, not from the status bar as statusBarOrientationChange
// does. A kind without a design, such as 4 with a null setting, leaves the frames untouched.
void CardScreen::layOutAtBuild(ui::View& container, std::int64_t kind, const OLPCardSetting* setting) const {
  const ui::Rect screen = ui::Screen::main().bounds();
  if (auto design = cardDesign(kind, setting)) layOut(container, kind, cardSize(*design, isLandscapeScreen(screen), screen));
}

// Serves both the first layout and later turns, so it sets every frame from the size and the
// current screen instead of adjusting old ones. On a 375 by 812 screen, a size of 300 by 250 is
// centred at ((375 - 300) / 2, (812 - 250) / 2) = (37.5, 281).
void CardScreen::layOut(ui::View& container, std::int64_t kind, ui::Size size) const {
  const ui::Rect screen = ui::Screen::main().bounds();
  container.setFrame(screen);
  if (ui::View* dimming = partWithTag(container, kCardDimmingTag)) dimming->setFrame(screen);
  ui::View* card = partWithTag(container, kCardViewTag);
  if (!card) return;
  card->setFrame(centredFrame(size, screen));
  if (isPlainTextCard(kind)) {
    PlainTextFrames frames = plainTextFrames(size);
    if (ui::View* title = partWithTag(*card, kCardTitleTag)) title->setFrame(frames.title);
    if (ui::View* content = partWithTag(*card, kCardContentTag)) content->setFrame(frames.content);
    if (ui::View* button = partWithTag(*card, kCardButtonTag)) button->setFrame(frames.button);
    return;
  }
  // The image is placed in the card's own coordinates, hence the origin of 0, 0. The close button
  // is placed in the container's, so its frame is derived from the card's frame.
  if (ui::View* image = partWithTag(*card, kCardImageTag)) image->setFrame({0, 0, size.width, size.height});
  if (ui::View* close = partWithTag(container, kCardCloseButtonTag)) close->setFrame(closeButtonFrame(card->frame()));
}

// The window decides, not the queue: a container found there means waiting. A card shown at once
// was just laid out for this screen, so present needn't do it again.
void CardScreen::showOrQueue(Entry entry) {
  if (cardContainerOnKeyWindow()) {
    displayviews_.push_back(std::move(entry));
    return;
  }
  present(entry, false);
}

void CardScreen::present(const Entry& entry, bool layOutFirst) {
  auto window = ui::Application::shared().keyWindow();
  // Returns before anything is recorded, so a card without a window to go on is not counted as
  // displayed.
  if (!window) return;
  // Set before the animation block, because the relayout in it reads both to find the card's
  // design.
  curModel_ = entry.cardModel;
  curLabel_ = entry.label;
  dealWithDisplayStatWithResult(entry.result, *entry.cardModel);
  entry.view->setAlpha(0);
  // The block captures locals by reference and so must run before present returns. The view has to
  // join the window before the relayout, which looks for the container there.
  ui::View::animate(kFadeIn, [&] {
    entry.view->setAlpha(1);
    window->addSubview(entry.view);
    if (layOutFirst) statusBarOrientationChange();
  });
}

void CardScreen::dealWithDisplayStatWithResult(const OLPRow& row, const OLPADModel& model) {
  const std::string msgId = OLPBaseModel::stringValue(model.msg_id());
  OLPMessageStore::setDisplayTime(OLPCacheTable::card, msgId, OLPADTool::getNowDateStr());
  // Reading column 4 needs a row of at least five fields. A shorter row, or a 0 in that column, is
  // not counted down.
  if (row.size() > kCardDisplayTimesColumn && OLPBaseModel::integerValue(row[kCardDisplayTimesColumn]) != 0) {
    OLPMessageStore::countDownDisplayTimes(OLPCacheTable::card, msgId);
  }
  sendDisplayReport(model);
}

// Switching the control off makes a card that stays open count it once. Counting goes on even when
// no container is found, but not without a current model.
void CardScreen::useControl(int usedTag, OLPStatisticsColumn column) {
  if (auto container = cardContainerOnKeyWindow()) {
    forEachPart(*container, [&](ui::View& view) {
      if (view.tag() == kCardCloseButtonTag) {
        closeBtn_ = std::dynamic_pointer_cast<OLPCardCloseButton>(view.self<ui::View>());
      }
      if (view.tag() == usedTag) view.setUserInteractionEnabled(false);
    });
  }
  if (!curModel_) return;
  const std::string msgId = OLPBaseModel::stringValue(curModel_->msg_id());
  // The count is stored first because sendCountersNow builds its parameters from the stored
  // counters.
  OLPMessageStore::countStatistics(msgId, cardKindOf(*curModel_), column);
  sendCountersNow(msgId);
}

// An action other than "go_url" or "close" leaves the card up with its image switched off; the
// close button, if there is one, still works.
void CardScreen::imagetap() {
  useControl(kCardImageTag, OLPStatisticsColumn::num_open_full);
  // The conditional yields a temporary, whose life the reference extends to the end of the method.
  // It therefore outlasts the change of curModel_ when the next card is presented.
  const OLPActionModel& image = curModel_ ? curModel_->msg_info().image() : OLPActionModel();
  const std::string action = OLPBaseModel::stringValue(image.action_type());
  if (action == "go_url") return openUrlWithUrl(OLPBaseModel::stringValue(image.url()));
  if (action == "close") displayNextView();
}

void CardScreen::remove() {
  useControl(kCardCloseButtonTag, OLPStatisticsColumn::num_close);
  displayNextView();
}

// Follows the same two actions as imagetap, so with another one the card stays.
void CardScreen::custombuttonclick() {
  useControl(kCardOwnButtonTag, OLPStatisticsColumn::num_custom);
  const OLPCustomButtonModel& button = curModel_ ? curModel_->msg_info().custom_button() : OLPCustomButtonModel();
  const std::string action = OLPBaseModel::stringValue(button.action_type());
  if (action == "go_url") return openUrlWithUrl(OLPBaseModel::stringValue(button.url()));
  if (action == "close") displayNextView();
}

// Unlike the other action handlers it closes the card for any action but "go_url": a plain-text
// card has no close button, so this is its one way out.
void CardScreen::plainbuttonclick() {
  useControl(kCardButtonTag, OLPStatisticsColumn::num_custom);
  const OLPPlainTextModel& text = curModel_ ? curModel_->msg_info().plain_text() : OLPPlainTextModel();
  if (OLPBaseModel::stringValue(text.action_type()) == "go_url") return openUrlWithUrl(OLPBaseModel::stringValue(text.url()));
  displayNextView();
}

void CardScreen::openUrlWithUrl(const std::string& url) {
  // May present the next card and replace curModel_, so url must not refer into that model; the
  // handlers pass a string of their own.
  displayNextView();
  openMessageLink(url, environment_.webViewClassString());
}

void CardScreen::displayNextView() {
  if (auto container = cardContainerOnKeyWindow()) {
    container->setAlpha(0);
    container->removeFromSuperview();
  }
  // The queue moves on even if no container was found above. The entry is moved out and popped
  // first, so the card being shown no longer counts as waiting.
  if (displayviews_.empty()) return;
  Entry next = std::move(displayviews_.front());
  displayviews_.pop_front();
  // Laid out again because the screen may have turned since the card was built and queued.
  present(next, true);
}

void CardScreen::statusBarOrientationChange() {
  if (osVersion() < 8 || !curModel_) return;
  auto container = cardContainerOnKeyWindow();
  if (!container) return;
  const std::int64_t kind = cardKindOf(*curModel_);
  // A custom card's size lives in its setting, which is looked up by the label of the card on
  // screen, not of one waiting.
  std::optional<OLPCardSetting> setting = isCustomCard(kind) ? environment_.setting(curLabel_) : std::nullopt;
  std::optional<CardDesign> design = cardDesign(kind, setting ? &*setting : nullptr);
  if (!design) return;
  ui::InterfaceOrientation orientation = ui::Application::shared().statusBarOrientation();
  // An unknown orientation names no shape, so the present layout is kept.
  if (orientation == ui::InterfaceOrientation::unknown) return;
  layOut(*container, kind, cardSize(*design, ui::isLandscape(orientation), ui::Screen::main().bounds()));
}

}  // namespace notivo::internal
