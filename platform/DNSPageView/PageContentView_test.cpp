/*
 * Puts two labelled pages in a container, renders the screen, scrolls to the second page and
 * renders again. The rendered text shows which cell is visible, so it checks the hiding of cells
 * together with the index.
 */
#include "platform/DNSPageView/PageContentView.h"

#include <gtest/gtest.h>

#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenTest.h"

namespace dnspageview {
namespace {

class Page : public ui::ViewController {
 public:
  explicit Page(std::string text) : text_(std::move(text)) {}
  void viewDidLoad() override {
    // The label is added on loading the view, so its text in the output shows that the container
    // asked this controller for its view.
    auto label = std::make_shared<ui::Label>();
    label->setText(text_);
    view()->addSubview(label);
  }

 private:
  std::string text_;
};

class PageContentViewTest : public ui::testing::ScreenTest {};

TEST_F(PageContentViewTest, ShowsTheCurrentPageAndMovesWhenScrolledToAnItem) {
  auto root = std::make_shared<ui::ViewController>();
  show(root);
  PageStyle style;
  style.isTitleViewScrollEnabled = true;
  auto pages = std::make_shared<PageContentView>(
      ui::Rect{}, style,
      std::vector<std::shared_ptr<ui::ViewController>>{std::make_shared<Page>("第一页"), std::make_shared<Page>("第二页")},
      0);
  pages->collectionView()->setBackgroundColor(ui::Color::clear());
  root->view()->addSubview(pages);

  EXPECT_EQ(ui::renderScreen(), "screen ViewController\n  collection\n    item 0.0\n      screen Page\n        label \"第一页\"\n");

  // The path is section 0, item 1, which the renderer prints as "item 0.1". The index is checked
  // right after the call, so the animated scroll must update it synchronously.
  pages->collectionView()->scrollToItem({0, 1}, ui::CollectionViewScrollPosition::right, true);
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(ui::renderScreen(), "screen ViewController\n  collection\n    item 0.1\n      screen Page\n        label \"第二页\"\n");
}

}  // namespace
}  // namespace dnspageview
