/*
 * Sets up a black screen filled edge to edge by a pager of two guide pages. Loading the view asks
 * guidePageContentView() for the pager, and that first call makes the style, both pages and the
 * pager, which later calls return unchanged. The pages and the closing handler refer back to this
 * controller weakly, so no ownership cycle keeps a closed guide alive.
 */
#include "Brenvik/Main/Guide/BVTagGuideViewController.h"

#include <string>
#include <vector>

#include "Brenvik/Main/Guide/FirstGuideVC.h"
#include "platform/Hollin/Util.h"

namespace brenvik {

void BVTagGuideViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::black());
  view()->addSubview(guidePageContentView());
  guidePageContentView()->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
}

const dnspageview::PageStyle& BVTagGuideViewController::pageContentStyle() {
  if (!pageContentStyle_) {
    dnspageview::PageStyle style;
    style.isContentScrollEnabled = true;
    pageContentStyle_ = style;
  }
  return *pageContentStyle_;
}

const std::shared_ptr<dnspageview::PageContentView>& BVTagGuideViewController::guidePageContentView() {
  if (!guidePageContentView_) {
    // An exact match: "zh-Hans" gives FirstStep_CN and SecondStep_CN, while "zh-Hant" gets _EN.
    // The choice is fixed once the pages exist.
    const std::string language = hollin::Util::languageCode() == "zh-Hans" ? "_CN" : "_EN";
    std::weak_ptr<BVTagGuideViewController> weakSelf = self<BVTagGuideViewController>();
    auto first = std::make_shared<FirstGuideVC>("FirstStep" + language, CurrentStep::first, weakSelf);
    auto last = std::make_shared<FirstGuideVC>("SecondStep" + language, CurrentStep::last, weakSelf);
    last->setLastStepNextTapHandler([weakSelf] {
      if (auto guide = weakSelf.lock()) guide->dismiss(true);
    });
    guidePageContentView_ = std::make_shared<dnspageview::PageContentView>(
        ui::Rect{}, pageContentStyle(), std::vector<std::shared_ptr<ui::ViewController>>{first, last}, 0);
    guidePageContentView_->collectionView()->setBackgroundColor(ui::Color::clear());
  }
  return guidePageContentView_;
}

}  // namespace brenvik
