/*
 * Drives the card operations against a scripted message service and checks what a request leaves
 * behind. A test sets the service's answer or plants rows in the store, asks for a label, drains
 * the queues, and then reads the card on screen, the display reports and the stored row. A label
 * is accepted only once, so a further request needs a new one. Rows have to be planted before the
 * request, because the decision reads them when the answer arrives.
 */
#include "Notivo/InApp/Display/OLPCardMessage.h"

#include <gtest/gtest.h>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/testing/InAppDisplayTest.h"
#include "OLCommon/internal/StoreDamage.h"
#include "platform/foundation/Files.h"

namespace notivo {
namespace {

using testing::message;
using testing::okReply;

// Positions in a row of the card table, counted from 0. The count sits one place later than in a
// launch row, where it is at 3.
constexpr int kDisplayTimes = 4;
constexpr int kState = 7;

class OLPCardMessageTest : public testing::InAppDisplayTest {
 protected:
  // Asks for the plain-text card of a label and lets the answer arrive.
  void requestPlainText(const std::string& label) {
    // Leaving out the fonts still records a setting for the label, and a plain-text card is not
    // built without one.
    OLPCardMessage::initPlainTextCardMessageWithTitleFont(std::nullopt, std::nullopt, std::nullopt, label);
    drain();
  }
  // The answer stays in force for later requests to the path, so one call can serve several
  // labels.
  void answerCard(const nlohmann::json& card) { collector_.answerPath("/admsg/v2/getmsg", json(okReply("card", card))); }
  // Closes every card on screen.
  void closeCards() {
    while (cardOnScreen()) OLPCardMessage::sharedInstance().screen().displayNextView();
    drain();
  }
  // Goes through the display's own date text, so the result has the form the store holds; 1 gives
  // the moment 24 hours back.
  static std::string daysAgo(int days) {
    auto now = OLPADTool::dateFromString(OLPADTool::getNowDateStr());
    return OLPADTool::stringFromDate(*now - std::chrono::hours(24 * days));
  }
};

// Each case plants a row under the id the service then offers, so the stored count and display
// time decide, not a fresh insert. A count of 0 is used up; a count below 0 is unlimited and still
// goes down with each display, as from -1 to -2.
TEST_F(OLPCardMessageTest, SelectionFollowsThePolicyTheWindowAndTheCountLeft) {
  struct Case {
    const char* name;
    nlohmann::json policy;
    int storedTimes;  // displaytimes of the stored row
    int storedDaysAgo;  // its last display
    bool shown;
    int timesAfter;
  } cases[] = {
      {"total, unlimited", {{"show_type", 0}}, -1, 0, true, -2},
      {"total, unlimited and shown before", {{"show_type", 0}}, -2, 0, true, -3},
      {"total, two left", {{"show_type", 0}}, 2, 0, true, 1},
      {"total, used up", {{"show_type", 0}}, 0, 0, false, 0},
      {"expired", {{"show_type", 0}, {"expire_time", "2001-01-01 00:00:00"}}, -1, 0, false, -1},
      {"not started", {{"show_type", 0}, {"start_time", "2098-01-01 00:00:00"}}, -1, 0, false, -1},
      {"unparsable window", {{"show_type", 0}, {"start_time", "soon"}}, -1, 0, false, -1},
      {"daily, used up today", {{"show_type", 1}, {"show_times", 3}}, 0, 0, false, 0},
      {"daily, used up a day ago: renewed for next time", {{"show_type", 1}, {"show_times", 3}}, 0, 1, false, 3},
      {"other show type", {{"show_type", 2}}, -1, 0, false, -1},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "m" + std::to_string(index);
    const std::string label = "label" + std::to_string(index++);
    // The stored row runs until 2099 in every case; the window under test is the one in the
    // answer's policy.
    OLPMessageStore::insertCardMessage(id, label, daysAgo(1), "2099-01-01 00:00:00", c.storedTimes, "{}", "");
    // Daily renewal goes by this date. With a last display one day ago and show_times 3, a count
    // of 0 becomes 3, yet the request that renews it still shows nothing.
    OLPMessageStore::setDisplayTime(OLPCacheTable::card, id, daysAgo(c.storedDaysAgo));
    answerCard(message(id, 5, {{"policy", c.policy}}));
    requestPlainText(label);
    // A display sends one report, so the number of reports tells whether the card was shown.
    EXPECT_EQ(reportsOf(id).size(), c.shown ? 1u : 0u);
    EXPECT_EQ(cardRow(id).at(kDisplayTimes), std::to_string(c.timesAfter));
    closeCards();
  }
}

TEST_F(OLPCardMessageTest, ANewMessageIsStoredWithItsCountAndShown) {
  // The quotes in the id and the label would break any statement that pasted them into its SQL
  // text.
  answerCard(message("fresh'id", 5, {{"policy", {{"show_times", 2}}}}));
  requestPlainText("it's");
  OLPRow row = cardRow("fresh'id");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at(1), "it's") << "quotes are stored as they are";
  EXPECT_EQ(row.at(kDisplayTimes), "1") << "two, less the display";
  EXPECT_EQ(row.at(kState), kOLPADMessageStateAvaliable);
  EXPECT_NE(cardOnScreen(), nullptr);
  EXPECT_EQ(reportsOf("fresh'id").size(), 1u);
}

// A stored card without a count cannot be decided on: it is damage, removed with its line, and the
// service's offer of it is kept anew and shown.
TEST_F(OLPCardMessageTest, ACardWithoutACountGivesWayToTheServicesOffer) {
  answerCard(message("counted", 5));
  requestPlainText("first");
  ASSERT_NE(cardOnScreen(), nullptr);
  closeCards();
  ASSERT_TRUE(OLPDBManager::shareDataBaseHandle()
                  .updateSQL("update OLPCardCacheTable set displaytimes = NULL where msg_id = 'counted'")
                  .ok());
  const std::size_t damageLines = linesOf(olcommon::internal::kDamagedRowsLine).size();
  // A second label, since "first" is already known and would be refused without a request.
  requestPlainText("second");
  EXPECT_NE(cardOnScreen(), nullptr);
  // The row is kept anew at -1, the unlimited count, and loses one for this display.
  EXPECT_EQ(cardRow("counted").at(kDisplayTimes), "-2");
  EXPECT_EQ(linesOf(olcommon::internal::kDamagedRowsLine).size(), damageLines + 1);
}

TEST_F(OLPCardMessageTest, ARevokedCardIsNotShownUntilTheServiceOffersItAgain) {
  // The content is a whole service reply, because a row that stands in for a missing answer is
  // shown from it.
  OLPMessageStore::insertCardMessage("old", "news", "2020-01-01 00:00:00", "2099-01-01 00:00:00", -1,
                                     okReply("card", message("old", 5)), "");
  OLPMessageStore::insertCardMessage("new", "news", "2021-01-01 00:00:00", "2099-01-01 00:00:00", -1,
                                     okReply("card", message("new", 5)), "");
  OLPMessageStore::revokeAll(OLPCacheTable::card);
  OLPMessageStore::makeAvailable(OLPCacheTable::card, "old");

  // No answer: the newest available row stands in, not the newer revoked one.
  collector_.answerPath("/admsg/v2/getmsg", olcommon::testing::Answer::reset());
  requestPlainText("news");
  EXPECT_EQ(reportsOf("old").size(), 1u);
  EXPECT_TRUE(reportsOf("new").empty());
  closeCards();

  // "no message" revokes every card: nothing stands in.
  collector_.answerPath("/admsg/v2/getmsg", json(R"({"success":"fail","error":"no message"})"));
  requestPlainText("sports");
  EXPECT_EQ(cardRow("old").at(kState), kOLPADMessageStateRevoke);
  EXPECT_EQ(cardOnScreen(), nullptr);

  // Offered again, a stored message is available again and shown with its counts.
  answerCard(message("new", 5));
  requestPlainText("weather");
  EXPECT_EQ(cardRow("new").at(kState), kOLPADMessageStateAvaliable);
  EXPECT_EQ(reportsOf("new").size(), 1u);
}

TEST_F(OLPCardMessageTest, ALabelIsAskedForOnceAndItsFontsAreThereBeforeTheAnswer) {
  answerCard(message("p1", 6));
  // Of these five calls one is accepted. The first records "promo" with its font, the next two are
  // refused as known, and neither an empty text nor a number is a label. The second call must not
  // replace the recorded font with the system font.
  OLPCardMessage::initPlainTextCardMessageWithTitleFont(ui::Font::boldSystemFont(30), std::nullopt, std::nullopt, "promo");
  OLPCardMessage::initPlainTextCardMessageWithTitleFont(std::nullopt, std::nullopt, std::nullopt, "promo");
  OLPCardMessage::initCardMessageWithLabel("promo");
  OLPCardMessage::initCardMessageWithLabel("");
  OLPCardMessage::initCardMessageWithLabel(42);
  drain();
  EXPECT_EQ(sent("/admsg/v2/getmsg").size(), 1u);
  EXPECT_EQ(OLPCardMessage::sharedInstance().initlabels(), std::vector<std::string>{"promo"});
  EXPECT_EQ(OLPCardMessage::sharedInstance().cardsetting("promo")->titlefont, ui::Font::boldSystemFont(30));
  ASSERT_NE(cardOnScreen(), nullptr);
  auto* title = dynamic_cast<ui::Label*>(cardOnScreen()->viewWithTag(internal::kCardTitleTag));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font(), ui::Font::boldSystemFont(30));
  EXPECT_EQ(title->text(), "Title p1");
}

// This operation records no fonts for the label, unlike the plain-text one. The message is stored
// before the card is built, hence a row without a card.
TEST_F(OLPCardMessageTest, APlainTextCardAskedForWithoutFontsIsNeverShown) {
  answerCard(message("p2", 5));
  OLPCardMessage::initCardMessageWithLabel("bare");
  drain();
  EXPECT_FALSE(cardRow("p2").empty());
  EXPECT_EQ(cardOnScreen(), nullptr);
}

// Without its store the display says so: one error line naming the store it could not open.
TEST_F(OLPCardMessageTest, AStoreThatCannotOpenIsLogged) {
  ASSERT_TRUE(OLPDBManager::shareDataBaseHandle().closeDB());
  ASSERT_TRUE(foundation::removeItem(device_->documentsPath()));
  ASSERT_TRUE(foundation::writeFileAtomically(device_->documentsPath(), "no directory"));
  // The display opens its store when it is made, so the plain file has to stand in the directory's
  // place before this call.
  OLPCardMessage::sharedInstance();
  const auto failures = logManager_.linesWithFormat(internal::kStoreFailureLine);
  ASSERT_EQ(failures.size(), 1u) << "no table is made in a store that did not open";
  EXPECT_EQ(failures[0].flag, olcommon::kLogFlagError);
  EXPECT_EQ(failures[0].arguments.at(0), kOLPMessageDBName) << failures[0].arguments;
  EXPECT_EQ(failures[0].arguments.at(1), "open") << failures[0].arguments;
}

}  // namespace
}  // namespace notivo
