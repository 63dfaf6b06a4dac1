/*
 * Drives the domain list editor by simulated taps and typing, and compares the places that have to
 * agree after a change: the stored domains, the table's rows, the list's rule file and the rules
 * the blockers receive. A test usually stores a list, opens the editor on a navigation stack,
 * acts, and then advances the clock with runFor. The checks made before the clock moves cover what
 * a change does at once; those made 0.1 s later cover the delayed save, and longer waits cover the
 * blocker reload and its progress display.
 */
#include "Brenvik/Main/Filter/VC/BVCustomListViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/BVCustomBlockViewController.h"
#include "Brenvik/Main/Filter/View/BVFilterTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVListTableViewCell.h"
#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"

namespace brenvik {
namespace {

class DomainListTest : public testing::FilterScreenTest {
 protected:
  void SetUp() override { writeLists(); }

  // Pushes the editor on top of a plain root screen. showInNavigation has to come first, since the
  // push uses navigation_; list_ keeps the editor so that tests can read its views directly.
  void openList(BlockList type) {
    list_ = std::make_shared<BVCustomListViewController>(type);
    showInNavigation(std::make_shared<BaseViewController>());
    navigation_->pushViewController(list_, false);
  }
  // Writes the domains and the switch straight to the store, past the editor, so no rule file is
  // written and no blocker is rebuilt. A test that needs the rule file to exist beforehand calls
  // writeRules as well.
  void storeList(BlockList type, std::vector<std::string> domains, bool isOn) {
    store()->setObject(BVListData(std::move(domains)), traitsOf(type).dataKey);
    store()->setBool(isOn, std::string(traitsOf(type).switchKey));
  }
  std::vector<std::string> stored(BlockList type) const { return storedDomains(type); }
  // Reads the titles from the table's own cells rather than from result(), so a change that is
  // stored but not redrawn makes the comparison fail.
  std::vector<std::string> shownRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < list_->tableView()->numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<BVListTableViewCell>(list_->tableView()->cellForRowAt({0, row}));
      rows.push_back(cell->titleLabel()->text());
    }
    return rows;
  }
  // Needs a list that is switched on, because the add icon is in the navigation bar only then. It
  // returns without moving the clock, so the rule file is still the old one at that point.
  void addLink(const std::string& text) {
    ui::driver::tap("Filter_AddIcon");
    ui::driver::typeIntoFirstResponder(text);
    ui::driver::tap("添加");
  }
  // Null when nothing is presented or when the presented screen is not an alert controller.
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(navigation_->presentedViewController());
  }

  std::shared_ptr<BVCustomListViewController> list_;
};

TEST_F(DomainListTest, TypedLinksAreKeptAsTheirHostNameInLowerCase) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"example.com", "example.com"},
      {"https://Ex.com/x", "ex.com"},
      {"HTTP://WWW.Example.ORG:8080/a?b=http://c.d#e", "www.example.org"},
      {"Sub.Example.co.uk/path", "sub.example.co.uk"},
      {"example.com?q", "example.com"},
      {"10.0.0.1:80", "10.0.0.1"},
      {"example.com", "example.com"},  // twice: both kept
  };
  storeList(BlockList::blacklist, {}, true);
  openList(BlockList::blacklist);
  std::vector<std::string> kept;
  std::string expectedFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    addLink(c.typed);
    kept.push_back(c.kept);
    // The comma goes in only from the second rule on, so one domain is expected as [r1] and two as
    // [r1,r2], in the order of typing.
    expectedFile += (expectedFile.empty() ? "" : ",") + testing::blockRule(c.kept);
    EXPECT_EQ(stored(BlockList::blacklist), kept);
    EXPECT_EQ(shownRows(), kept);
    EXPECT_TRUE(list_->toolBar()->isHidden());
    EXPECT_EQ(list_->toolBar()->textField()->text(), "");
    runFor(0.1);
    EXPECT_EQ(readRules("block_blackList.json"), "[" + expectedFile + "]");
    runFor(2.5);
  }
  EXPECT_EQ(blocker(BlockExtenionType::custom)->lastError, std::nullopt) << "Safari takes every domain";
  // Seven links were typed and seven rules are expected: the repeated example.com counts twice
  // here too.
  EXPECT_EQ(blocker(BlockExtenionType::custom)->ruleCount, cases.size());
}

TEST_F(DomainListTest, RefusedTextShowsTheAlertAndStoresNothing) {
  // In order: a space inside, a leading space (the text is not trimmed), non-ASCII letters, a host
  // without a dot, no host at all, again no dot, and a name of 2045 + 4 = 2049 characters that is
  // well formed apart from its length.
  const std::vector<std::string> refused = {
      "exa mple.com", " example.com", "例子.com", "localhost", "http://", "example", std::string(2045, 'a') + ".com",
  };
  storeList(BlockList::whitelist, {"kept.example"}, true);
  openList(BlockList::whitelist);
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 20));
    addLink(text);
    std::shared_ptr<ui::AlertController> alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "URL");
    EXPECT_EQ(alert->message(), "请输入合法的链接");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front()->title(), "好的");
    alert->choose(*alert->actions().front());
    EXPECT_FALSE(list_->toolBar()->isHidden()) << "the sheet stays open with its text";
    EXPECT_EQ(list_->toolBar()->textField()->text(), text);
    list_->clickCancelButton();
    // Emptied by hand so that the next text is typed into an empty field and not appended to the
    // refused one.
    list_->toolBar()->textField()->setText("");
  }
  // An empty field cannot be added: its button is off, and the check refuses it too.
  list_->clickAddLinkButton();
  ASSERT_NE(presentedAlert(), nullptr);
  presentedAlert()->choose(*presentedAlert()->actions().front());
  // Ten times the save delay. storeList wrote no rule file, so its absence after this wait shows
  // that no refused text ever scheduled a save.
  runFor(1.0);
  EXPECT_EQ(stored(BlockList::whitelist), std::vector<std::string>{"kept.example"});
  EXPECT_EQ(readRules("block_whiteList.json"), std::nullopt) << "never saved";
}

// The button follows each edit in both directions: one typed character enables it and deleting
// that character disables it again, with the grey title as the visible sign.
TEST_F(DomainListTest, TheAddButtonWorksOnlyWithText) {
  storeList(BlockList::blacklist, {}, true);
  openList(BlockList::blacklist);
  const std::shared_ptr<ui::Button>& add = list_->toolBar()->addButton();
  EXPECT_FALSE(add->isEnabled());
  ui::driver::tap("Filter_AddIcon");
  ui::driver::typeIntoFirstResponder("a");
  EXPECT_TRUE(add->isEnabled());
  EXPECT_NE(add->titleColor(ui::ControlStateBit::normal), ui::Color::systemGray());
  list_->toolBar()->textField()->deleteBackward();
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(add->titleColor(ui::ControlStateBit::normal), ui::Color::systemGray());
}

TEST_F(DomainListTest, TheSheetRidesOnTheKeyboard) {
  storeList(BlockList::blacklist, {}, true);
  openList(BlockList::blacklist);
  EXPECT_TRUE(list_->toolBar()->isHidden());
  ui::driver::tap("Filter_AddIcon");
  EXPECT_TRUE(ui::Keyboard::isVisible());
  EXPECT_FALSE(list_->toolBar()->isHidden());
  // deltaY() is optional, so this also fails when the keyboard notification never reached the
  // editor.
  EXPECT_EQ(list_->deltaY(), ui::Keyboard::frame().height());
  EXPECT_EQ(list_->toolBar()->contentLabel()->text(), "在这里输入的域名，Brenvik 将不允许Safari进行访问");

  ui::driver::tap("取消");
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_TRUE(list_->toolBar()->isHidden());
  // Hiding the sheet must leave it opaque, or it would be invisible the next time it is brought
  // up.
  EXPECT_EQ(list_->toolBar()->alpha(), 1);
}

TEST_F(DomainListTest, DeletingAMiddleRowKeepsTheOthersInOrder) {
  storeList(BlockList::blacklist, {"a.example", "b.example", "c.example"}, true);
  openList(BlockList::blacklist);
  ui::driver::tap("b.example");
  // Both steps have a button with this title. The first tap answers the action sheet and brings up
  // the alert; only the second one, on the alert, deletes.
  ui::driver::tap("删除");
  std::shared_ptr<ui::AlertController> question = presentedAlert();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->message(), "确定要将该域名从黑名单中删除吗？");
  ui::driver::tap("删除");
  EXPECT_EQ(stored(BlockList::blacklist), (std::vector<std::string>{"a.example", "c.example"}));
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"a.example", "c.example"}));
  runFor(0.1);
  EXPECT_EQ(readRules("block_blackList.json"), "[" + testing::blockRule("a.example") + "," + testing::blockRule("c.example") + "]");
  EXPECT_EQ(output(BlockExtenionType::custom), readRules("block_blackList.json"));

  // Cancelling either step deletes nothing.
  runFor(2.5);
  ui::driver::tap("a.example");
  ui::driver::tap("取消");
  ui::driver::tap("c.example");
  ui::driver::tap("删除");
  ui::driver::tap("取消");
  EXPECT_EQ(stored(BlockList::blacklist).size(), 2u);
}

// Removing the last domain must still reload, because the blockers hold the old allow rule until
// then. This differs from switching an empty list on, which rebuilds nothing.
TEST_F(DomainListTest, DeletingTheLastDomainWritesAnEmptyListAndStillReloads) {
  storeList(BlockList::whitelist, {"example.com"}, true);
  openList(BlockList::whitelist);
  ui::driver::tap("example.com");
  ui::driver::tap("删除");
  ui::driver::tap("删除");
  runFor(0.1);
  EXPECT_EQ(readRules("block_whiteList.json"), "[]");
  EXPECT_EQ(progressLine(), "progress [spinner] \"Safari正在处理规则\"");
  runFor(1.0);
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
  for (BlockExtenionType kind : kAllBlockerKinds) {
    SCOPED_TRACE(std::string(outputFileName(kind)));
    EXPECT_EQ(loadedRules(kind), "[" + ruleOf("ignore") + "]") << "every blocker without the allow rule";
  }
}

// The changes come at 0 s and 0.05 s, so their saves fall due at 0.1 s and 0.15 s. The second
// change does not cancel the first save: each one runs and shows its own progress, hence two
// displays.
TEST_F(DomainListTest, TwoChangesWithinATenthOfASecondEachSaveTheStoredList) {
  storeList(BlockList::blacklist, {}, true);
  openList(BlockList::blacklist);
  addLink("a.example");
  runFor(0.05);
  addLink("b.example");
  runFor(0.05);
  const std::string both = "[" + testing::blockRule("a.example") + "," + testing::blockRule("b.example") + "]";
  EXPECT_EQ(readRules("block_blackList.json"), both) << "the first save writes the list as stored by then";
  runFor(0.05);
  EXPECT_EQ(readRules("block_blackList.json"), both);
  size_t displays = 0;
  for (const device::Record& record : device_->records("progress-hud")) displays += record.details["action"] == "show";
  EXPECT_EQ(displays, 2u);
}

// A save that fails leaves the list as its rule file holds it, on the screen and in the store; once
// the container is back, the next change saves from there.
TEST_F(DomainListTest, AfterAFailedSaveTheScreenShowsWhatIsStored) {
  storeList(BlockList::blacklist, {"kept.example"}, true);
  // The rule file has to match the stored list at the start, since a failed save takes the list
  // back to what this file holds.
  writeRules("block_blackList.json", "[" + testing::blockRule("kept.example") + "]");
  openList(BlockList::blacklist);
  removeAppGroupContainer();
  addLink("lost.example");
  addLink("lost-too.example");
  // Both links appear at once, before any save has been tried; the failure at 0.1 s then takes
  // both away together.
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"kept.example", "lost.example", "lost-too.example"}));
  runFor(0.1);
  EXPECT_EQ(shownRows(), std::vector<std::string>{"kept.example"});
  EXPECT_EQ(stored(BlockList::blacklist), std::vector<std::string>{"kept.example"});

  device::Description description = device_->description();
  description.hasAppGroupContainer = true;
  device_->setDescription(description);
  runFor(2.5);
  addLink("new.example");
  runFor(0.1);
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"kept.example", "new.example"}));
  EXPECT_EQ(readRules("block_blackList.json"),
            "[" + testing::blockRule("kept.example") + "," + testing::blockRule("new.example") + "]");
}

TEST_F(DomainListTest, TurningAListOnOrOffRebuildsOnlyWhenItHoldsDomains) {
  openList(BlockList::blacklist);
  EXPECT_EQ(list_->switchView()->titleLabel()->text(), "停用中");
  EXPECT_TRUE(list_->tableView()->isHidden());
  EXPECT_EQ(list_->navigationItem().rightBarButtonItem(), nullptr);

  ui::driver::toggle("停用中");
  EXPECT_TRUE(store()->getBoolForKey("block_blackList"));
  EXPECT_EQ(list_->switchView()->titleLabel()->text(), "启用中");
  EXPECT_FALSE(list_->tableView()->isHidden());
  EXPECT_NE(list_->navigationItem().rightBarButtonItem(), nullptr);
  runUntilIdle();
  EXPECT_EQ(progressLine(), "") << "an empty list rebuilds nothing";
  EXPECT_EQ(output(BlockExtenionType::custom), std::nullopt);

  ui::driver::toggle("启用中");
  EXPECT_EQ(list_->navigationItem().rightBarButtonItem(), nullptr);
  // The list is filled while the editor is already open and switched off, so the next toggle has
  // to judge it by its present contents and not by the empty list it opened with.
  store()->setObject(BVListData({"example.com"}), kBlackListDataKey);
  writeRules("block_blackList.json", "[" + testing::blockRule("example.com") + "]");
  ui::driver::toggle("停用中");
  // Checked without moving the clock: a toggle merges the rules immediately, unlike a change of
  // domains, which waits 0.1 s.
  EXPECT_EQ(output(BlockExtenionType::custom), "[" + testing::blockRule("example.com") + "]") << "rebuilt at once";
  EXPECT_EQ(output(BlockExtenionType::ads), std::nullopt) << "only the custom blocker";
}

// An allow rule acts on the rules it is merged with, so it has to reach each blocker and not just
// the custom one. The loaded rules are checked, not only the written files.
TEST_F(DomainListTest, TheAllowListSwitchRebuildsEveryBlocker) {
  storeList(BlockList::whitelist, {"example.com"}, false);
  writeRules(
      "block_whiteList.json",
      R"([{"action":{"type":"ignore-previous-rules"},"trigger":{"if-domain":["*example.com"],"url-filter":".*"}}])");
  openList(BlockList::whitelist);
  ui::driver::toggle("停用中");
  runFor(1.0);
  for (BlockExtenionType kind : kAllBlockerKinds) {
    SCOPED_TRACE(std::string(outputFileName(kind)));
    EXPECT_NE(loadedRules(kind)->find("*example.com"), std::string::npos);
  }
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
}

TEST_F(DomainListTest, TheListsScreenCountsTheStoredDomains) {
  storeList(BlockList::whitelist, {"a.example", "b.example"}, true);
  auto lists = std::make_shared<BVCustomBlockViewController>();
  showInNavigation(lists);
  // Asks the table for the cell on each call, so the last check sees the row as redrawn after
  // coming back from the editor.
  auto row = [&](int index) {
    return std::dynamic_pointer_cast<BVFilterTableViewCell>(lists->tableView()->cellForRowAt({0, index}));
  };
  EXPECT_EQ(row(0)->mainTitleLabel.lock()->text(), "允许名单");
  EXPECT_EQ(row(0)->subTitleLabel.lock()->text(), "2 条规则");
  EXPECT_EQ(row(1)->mainTitleLabel.lock()->text(), "阻止名单");
  EXPECT_EQ(row(1)->subTitleLabel.lock()->text(), "0 条规则");

  ui::driver::tap("允许名单");
  auto editor = std::dynamic_pointer_cast<BVCustomListViewController>(navigation_->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->type(), BlockList::whitelist);
  addLink("c.example");
  // Lets the save and its progress display finish before the back button is tapped.
  runFor(2.6);
  ui::driver::tap("backBtn");
  EXPECT_EQ(row(0)->subTitleLabel.lock()->text(), "3 条规则");
}

}  // namespace
}  // namespace brenvik
