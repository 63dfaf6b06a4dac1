/*
 * Drives a table whose rows hold identical fields and buttons, then checks which row reacted. The
 * data source logs button touches by row and keeps the fields it creates, while the fixture shows
 * the table, lays it out and turns a thrown AmbiguousQuery into a value. A test can then hand a
 * candidate's pick back to the driver and see that the one control it stands for answers. Errors
 * for queries that match nothing are compared by their full text.
 */
#include "platform/ui/Driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenTest.h"

// How the driver picks one of several controls alike: by the card that shows a text, and by number.
namespace ui {
namespace {

using ::testing::ElementsAre;

// Cards that each show a title, a field and a "关闭拦截" button, as the Filter tab's do; two of
// them may share a title.
class TwinCards : public TableViewDataSource {
 public:
  explicit TwinCards(std::vector<std::string> titles) : titles_(std::move(titles)) {}
  std::vector<std::string> taps;
  // One entry is appended for each call of cellForRowAt, so an index here equals the row number
  // only while the table asks for each row once and in order; a reload would append further
  // fields.
  std::vector<std::shared_ptr<TextField>> fields;

  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(titles_.size()); }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& index) override {
    auto cell = table.dequeueReusableCell("card", index);
    auto& content = *cell->contentView();
    // A dequeued cell may still hold the views of an earlier use. The loop walks a copy of the
    // list because removing a view changes the list it belongs to.
    for (const auto& old : std::vector<std::shared_ptr<View>>(content.subviews())) old->removeFromSuperview();
    const std::string title = titles_[static_cast<size_t>(index.row)];
    auto label = std::make_shared<Label>();
    label->setText(title);
    auto field = std::make_shared<TextField>();
    field->setPlaceholder("域名");
    fields.push_back(field);
    auto off = std::make_shared<Button>();
    off->setTitle("关闭拦截", ControlStateBit::normal);
    // The index is captured by value, so the log keeps the row the button was built for: the
    // second card writes "0.1" (section, then row).
    off->addAction([this, index](Control&) { taps.push_back(index.description()); }, ControlEvent::touchUpInside);
    for (std::shared_ptr<View> v : std::vector<std::shared_ptr<View>>{label, field, off}) content.addSubview(v);
    return cell;
  }

 private:
  std::vector<std::string> titles_;
};

class TwinCardsTest : public testing::ScreenTest {
 protected:
  void showCards(std::vector<std::string> titles) {
    cards = std::make_shared<TwinCards>(std::move(titles));
    auto table = std::make_shared<TableView>();
    table->registerClass<TableViewCell>("card");
    table->setDataSource(cards);
    root->view()->addSubview(table);
    show(root);
    root->view()->window()->layoutIfNeeded();
  }
  // Really performs the tap, so a query that names one control has its effect before the
  // logic_error is thrown. That type is no runtime_error, which keeps it apart from the driver's
  // own errors. The exception is returned by value, as the caught object ends with its handler.
  static driver::AmbiguousQuery ambiguity(const driver::Query& query) {
    try {
      driver::tap(query);
    } catch (const driver::AmbiguousQuery& ambiguous) {
      return ambiguous;
    }
    throw std::logic_error("not ambiguous");
  }
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<TwinCards> cards;
};

// A text that names a control in each card: the error lists each with the title of its card, and
// that title picks it.
TEST_F(TwinCardsTest, ACardsTitlePicksItsOwnControl) {
  showCards({"拦截恶意页面", "绕过反广告拦截", "拦截挖矿程序"});
  const driver::AmbiguousQuery ambiguous = ambiguity("关闭拦截");
  EXPECT_EQ(ambiguous.heading(), "\"关闭拦截\" names more than one control");
  ASSERT_EQ(ambiguous.candidates().size(), 3u);
  const std::vector<std::string> titles = {"拦截恶意页面", "绕过反广告拦截", "拦截挖矿程序"};
  for (size_t i = 0; i < titles.size(); ++i) {
    const auto& candidate = ambiguous.candidates()[i];
    EXPECT_EQ(candidate.description, "button \"关闭拦截\" in row 0." + std::to_string(i));
    EXPECT_EQ(candidate.pick.within, titles[i]);
    EXPECT_EQ(candidate.pick.number, std::nullopt);
    // The pick carries a title and no number, so the tap succeeds only if the title alone singles
    // out the card.
    driver::tap(candidate.pick);
  }
  EXPECT_THAT(cards->taps, ElementsAre("0.0", "0.1", "0.2")) << "each pick tapped its own card";
}

TEST_F(TwinCardsTest, FieldsArePickedAsControlsAreAndTypedIntoOrCleared) {
  showCards({"允许名单", "阻止名单"});
  driver::type(driver::Query("域名", "阻止名单", std::nullopt), "ads.example.com");
  // Numbers count from 1, so this is the first card's field, fields[0].
  driver::type(driver::Query("域名", std::nullopt, 1), "ok.example.com");
  EXPECT_EQ(cards->fields[0]->text(), "ok.example.com");
  EXPECT_EQ(cards->fields[1]->text(), "ads.example.com");
  // Clearing by query also makes the field first responder; the two calls below that name no field
  // depend on it.
  driver::clear(driver::Query("域名", "阻止名单", std::nullopt));
  EXPECT_EQ(cards->fields[1]->text(), "");
  EXPECT_TRUE(cards->fields[1]->isFirstResponder());
  driver::typeIntoFirstResponder("新");
  driver::clearFirstResponder();
  EXPECT_EQ(cards->fields[1]->text(), "");
  EXPECT_EQ(cards->fields[0]->text(), "ok.example.com");
}

// Cards that nothing tells apart are picked by their number, counted as the error lists them.
TEST_F(TwinCardsTest, CardsAlikeArePickedByTheirNumber) {
  showCards({"拦截广告", "拦截挖矿程序", "拦截挖矿程序"});
  const driver::AmbiguousQuery ambiguous = ambiguity("关闭拦截");
  ASSERT_EQ(ambiguous.candidates().size(), 3u);
  // The first title occurs once and is enough as a pick. The other two cards share theirs, so they
  // get numbers, counted over all three matches: 2 and 3.
  EXPECT_EQ(ambiguous.candidates()[0].pick.within, "拦截广告");
  EXPECT_EQ(ambiguous.candidates()[1].pick.number, 2u);
  EXPECT_EQ(ambiguous.candidates()[2].pick.number, 3u);

  // `within` filters before the numbers are given. Row 0.2 is number 3 among all the buttons but
  // number 2 among the two cards left here, so its pick must carry both parts.
  const driver::AmbiguousQuery within = ambiguity(driver::Query("关闭拦截", "拦截挖矿程序", std::nullopt));
  ASSERT_EQ(within.candidates().size(), 2u);
  EXPECT_EQ(within.candidates()[1].pick.within, "拦截挖矿程序");
  EXPECT_EQ(within.candidates()[1].pick.number, 2u);
  driver::tap(within.candidates()[1].pick);
  driver::tap(driver::Query("关闭拦截", std::nullopt, 2));
  EXPECT_THAT(cards->taps, ElementsAre("0.2", "0.1"));

  struct Miss {
    driver::Query query;
    std::string error;
  };
  for (const Miss& miss : {Miss{{"关闭拦截", std::nullopt, 4}, "number 4 is past the 3 that \"关闭拦截\" names"},
                           Miss{{"关闭拦截", "拦截评论框", std::nullopt}, "no visible control matches \"关闭拦截\" in \"拦截评论框\""}}) {
    try {
      driver::tap(miss.query);
      ADD_FAILURE() << miss.error;
    } catch (const driver::AmbiguousQuery&) {
      ADD_FAILURE() << miss.error;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), miss.error);
    }
  }
}

}  // namespace
}  // namespace ui
