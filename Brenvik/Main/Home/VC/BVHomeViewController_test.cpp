/*
 * Drives the Home screen on a test device and checks what a tap leaves behind: stored list keys,
 * blocker output files, the rules Safari holds, card texts and the two counters. HomeTest builds
 * the tile models before a test body runs. The body then prepares lists, store values or the
 * device, and calls showHome, which fills home_ and navigation_. Helpers that read the screen go
 * through those two fields, so they work only after showHome, while the file helpers need just the
 * rules directory. TranslatedHomeTest swaps in another app bundle to give the tiles identical
 * titles.
 */
#include "Brenvik/Main/Home/VC/BVHomeViewController.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/Main/Home/VC/BVListDataManager.h"
#include "Brenvik/Main/Home/View/BVSwiftIPadCollectionViewCell.h"
#include "Brenvik/Main/Home/View/BVSwitchCollectionViewCell.h"
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"
#include "Brenvik/Main/testing/AppScreenTest.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/Notifications.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Driver.h"
#include "platform/foundation/ExecutablePath.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;

// One rule that names the list it comes from.
std::string ruleOf(std::string_view key) {
  // The raw string puts two backslashes in the JSON text, which a JSON parser reads as one, so
  // "block_ads" yields the filter block_ads\.example. The key inside the filter lets a test tell
  // which list a loaded rule came from.
  return R"({"trigger":{"url-filter":")" + std::string(key) + R"(\\.example"},"action":{"type":"block"}})";
}

class HomeTest : public testing::AppScreenTest {
 protected:
  // The grid takes its cards from these models, so they have to exist before showHome. Fixture
  // constructors run earlier still, which lets a derived fixture change the language first.
  void SetUp() override { BVListDataManager::shared().buildSwitchModels(); }

  // With the default argument the stored flag says the recommendation was already offered, which
  // keeps its alert from appearing over the screen. The flag must be written before the controller
  // is shown. Passing false leaves the flag as the test set it.
  void showHome(bool recommendationOffered = true) {
    if (recommendationOffered) store()->setBool(true, kHasTurnOnRecommendPushedKey);
    home_ = std::make_shared<BVHomeViewController>();
    navigation_ = std::make_shared<BaseNavigationVC>(home_);
    show(navigation_);
  }
  // Changes only the idiom and region and keeps the rest of the current description. Call it
  // before showHome, because views such as the counter card read the idiom once, in their
  // constructors.
  void setDevice(device::Idiom idiom, const std::string& region = "CN") {
    device::Description description = device_->description();
    description.idiom = idiom;
    description.regionCode = region;
    device_->setDescription(description);
  }
  static std::shared_ptr<mmkv::MMKV> store() { return UD::store(); }

  // Creates the directory on each call, so a test can write lists before the app has made it.
  fs::path rules() const {
    fs::path directory = *rulesDirectoryURL();
    foundation::createDirectory(directory);
    return directory;
  }
  // Writes one single-rule list per feature key, plus the ignore list. A failed ASSERT here
  // returns from this helper only; the calling test carries on with the failure recorded.
  void writeLists() const {
    for (std::string_view key : kFeatureListKeys) {
      ASSERT_TRUE(foundation::writeFileAtomically(rules() / listFileName(key), "[" + ruleOf(key) + "]"));
    }
    ASSERT_TRUE(foundation::writeFileAtomically(rules() / "block_ignore.json", "[" + ruleOf("ignore") + "]"));
  }
  // The blocker output files written so far.
  std::vector<std::string> outputs() const {
    // Goes by existence alone and keeps the order of kAllBlockerKinds, so a file left by an
    // earlier toggle still counts until removeOutputs deletes it.
    std::vector<std::string> written;
    for (BlockExtenionType kind : kAllBlockerKinds) {
      if (fs::exists(rules() / outputFileName(kind))) written.push_back(std::string(outputFileName(kind)));
    }
    return written;
  }
  void removeOutputs() const {
    for (BlockExtenionType kind : kAllBlockerKinds) fs::remove(rules() / outputFileName(kind));
  }

  // Gives the grid the width its constraints ask for (nothing solves them here).
  void layOutGrid() const {
    const ui::Rect bounds = home_->view()->bounds();
    // The frame has to be set before the reload, so that the cards are sized from the real width.
    home_->thumbnailCollectionView()->setFrame({0, 0, bounds.width(), bounds.height()});
    home_->thumbnailCollectionView()->reloadData();
  }
  // Looks the cell up afresh on each call, since a reload may put another cell in the row. The
  // result is null when the cell is not a switch card, and also when there is none.
  std::shared_ptr<BVHomeSwitchCell> card(int row) const {
    return std::dynamic_pointer_cast<BVHomeSwitchCell>(home_->thumbnailCollectionView()->cellForItemAt({0, row}));
  }
  std::string filtersText() const { return home_->topView()->monitorView()->filtersDescLabel()->text(); }
  std::string rulesText() const { return home_->topView()->monitorView()->rulesDescLabel()->text(); }
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(navigation_->presentedViewController());
  }
  // Leaves the Home screen and comes back to it.
  void reappear() {
    navigation_->pushViewController(std::make_shared<BaseViewController>(), true);
    navigation_->fallBack();
  }

  std::shared_ptr<BVHomeViewController> home_;
  std::shared_ptr<BaseNavigationVC> navigation_;
};

// Takes the tiles one after another and leaves each switched on, so lists that share a blocker
// pile up in it. By the "block_comments" row, for example, "block_annoyances" is already on and
// both belong to the annoyances blocker. The search for the tile's own key in the loaded rules
// therefore matters more than the file name alone.
TEST_F(HomeTest, EachTileSwitchesItsListAndReloadsTheBlockerHoldingIt) {
  struct Tile {
    const char* title;
    const char* key;
    BlockExtenionType kind;
  };
  const std::vector<Tile> tiles = {
      {"拦截广告", "block_ads", BlockExtenionType::ads},
      {"拦截跟踪程序", "block_trackers", BlockExtenionType::trackers},
      {"拦截扰人内容", "block_annoyances", BlockExtenionType::annoyances},
      {"拦截评论框", "block_comments", BlockExtenionType::annoyances},
      {"拦截社交组件", "block_social", BlockExtenionType::trackers},
      {"拦截色情网站", "block_adult", BlockExtenionType::annoyances},
      {"拦截图片", "block_images", BlockExtenionType::annoyances},
      {"拦截字体", "block_fonts", BlockExtenionType::annoyances},
  };
  writeLists();
  showHome();
  ASSERT_EQ(home_->thumbnailCollectionView()->numberOfItemsInSection(0), 8);
  safari::SafariSettings safari(*device_);
  for (size_t row = 0; row < tiles.size(); ++row) {
    const Tile& tile = tiles[row];
    SCOPED_TRACE(tile.key);
    EXPECT_EQ(blockerKindOfListKey(tile.key), tile.kind);
    EXPECT_EQ(card(static_cast<int>(row))->onOffWordLabel()->text(), "关");

    ui::driver::toggle(tile.title);
    EXPECT_TRUE(store()->getBoolForKey(tile.key));
    EXPECT_EQ(card(static_cast<int>(row))->onOffWordLabel()->text(), "开");
    // Comparing with a one-element list also proves that no other blocker was rewritten.
    EXPECT_EQ(outputs(), (std::vector<std::string>{std::string(outputFileName(tile.kind))}));
    runFor(1.0);
    std::optional<safari::ContentBlockerStatus> blocker =
        safari.contentBlocker(std::string(extensionBundleIdentifier(tile.kind)));
    ASSERT_TRUE(blocker.has_value());
    ASSERT_TRUE(safari.loadedRules(blocker->bundleIdentifier).has_value());
    // The four backslashes in this literal are two in memory, matching the two that ruleOf writes
    // into the JSON text.
    EXPECT_NE(safari.loadedRules(blocker->bundleIdentifier)->find(std::string(tile.key) + "\\\\.example"),
              std::string::npos);
    runFor(1.5);
    // Clears the files so that the next pass sees only what its own toggle writes.
    removeOutputs();
  }

  // The loop left this tile on, so this toggle switches it off. No other tile feeds the ads
  // blocker, and its file then holds the ignore rule alone instead of disappearing.
  ui::driver::toggle("拦截广告");
  EXPECT_FALSE(store()->getBoolForKey("block_ads"));
  EXPECT_EQ(card(0)->onOffWordLabel()->text(), "关");
  EXPECT_EQ(foundation::readFile(rules() / "quellaryExt.json"), "[" + ruleOf("ignore") + "]");
}

TEST_F(HomeTest, CountersFollowTheStore) {
  showHome();
  EXPECT_EQ(filtersText(), "已开启 0 个");
  EXPECT_EQ(rulesText(), "0 条生效");

  // Only the first key belongs to a Home tile, yet all five count as filters. Just one of them
  // gets a rule count below, so the total equals that number.
  for (const char* key : {"block_ads", "block_Chinese", "block_whiteList", "block_blackList", "block_mining"}) {
    store()->setBool(true, key);
  }
  struct Case {
    float count;
    std::string text;
  };
  // Counts up to and including 1000 are shown in full. Above that the thousands are cut off, not
  // rounded: 1001 gives 1K+, 12345 gives 12K+ and 999999 gives 999K+, not 1000K+.
  for (const Case& c : std::vector<Case>{{999, "999 条生效"},
                                         {1000, "1000 条生效"},
                                         {1001, "1K+ 条生效"},
                                         {12345, "12K+ 条生效"},
                                         {999999, "999K+ 条生效"}}) {
    store()->setFloat(c.count, "block_ads.json_count");
    // The counters are read again when the screen comes back, so the new count shows without
    // building another controller.
    reappear();
    EXPECT_EQ(filtersText(), "已开启 5 个");
    EXPECT_EQ(rulesText(), c.text);
  }
  EXPECT_EQ(ruleCountText(0), "0");
}

TEST_F(HomeTest, CountersRefreshOneSecondAfterASwitch) {
  writeLists();
  store()->setFloat(2500, "block_trackers.json_count");
  showHome();
  ui::driver::toggle("拦截跟踪程序");
  // Stops just short of the second to show that the old text is still there; the next 0.01
  // completes it. The stored 2500 then reads 2K+.
  runFor(0.99);
  EXPECT_EQ(rulesText(), "0 条生效");
  runFor(0.01);
  EXPECT_EQ(filtersText(), "已开启 1 个");
  EXPECT_EQ(rulesText(), "2K+ 条生效");
}

TEST_F(HomeTest, RecommendedSettingsAreOfferedOnceAndOnlyInChina) {
  struct Case {
    const char* region;
    bool offered;
  };
  for (const Case& c : std::vector<Case>{{"CN", true}, {"US", false}}) {
    SCOPED_TRACE(c.region);
    // Both passes share one store, so the answer recorded for CN has to be cleared before the US
    // pass.
    store()->setBool(false, kHasTurnOnRecommendPushedKey);
    setDevice(device::Idiom::phone, c.region);
    showHome(false);
    std::shared_ptr<ui::AlertController> alert = presentedAlert();
    EXPECT_EQ(alert != nullptr, c.offered);
    if (alert) alert->choose(*alert->actions().front());
    // For US no alert appears, nothing is answered and the flag stays false, so the later check
    // for no alert holds there because of the region and not because of the flag.
    EXPECT_EQ(store()->getBoolForKey(kHasTurnOnRecommendPushedKey), c.offered) << "recorded once answered";
    reappear();
    EXPECT_EQ(presentedAlert(), nullptr) << "not offered a second time";
  }
}

TEST_F(HomeTest, SwitcherChangedNotificationReloadsTheGrid) {
  showHome();
  // Writing the store directly bypasses the card, which keeps showing off until the notification
  // is posted. Row 7 is the last tile, "block_fonts".
  store()->setBool(true, "block_fonts");
  EXPECT_FALSE(card(7)->cardSwitch()->isOn());
  foundation::NotificationCenter::defaultCenter().post(kBlockExtSwitcherChangedNotification);
  runUntilIdle();
  EXPECT_TRUE(card(7)->cardSwitch()->isOn());
  EXPECT_EQ(card(7)->onOffWordLabel()->text(), "开");
}

TEST_F(HomeTest, PhoneCardsTwoPerRowWithTheThumbTintedUntilSwitchedOff) {
  writeLists();
  showHome();
  layOutGrid();
  const double width = home_->view()->frame().width();
  auto phoneCard = std::dynamic_pointer_cast<BVSwitchCollectionViewCell>(card(0));
  ASSERT_NE(phoneCard, nullptr);
  // The 40 points taken off the width are shared by the row, and the height follows from the
  // card's width. A view 390 wide gives cards of 175 by 109.375.
  EXPECT_EQ(phoneCard->frame().size, (ui::Size{(width - 40) / 2, (width - 40) / 2 / 1.6}));
  EXPECT_EQ(card(1)->frame().y(), phoneCard->frame().y()) << "two per row";
  EXPECT_GT(card(2)->frame().y(), phoneCard->frame().y());

  const ui::Color tint = hollin::UIColor(0x7230F9, 1.0);
  std::shared_ptr<ui::Switch> control = phoneCard->cardSwitch();
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(control->thumbTintColor(), tint) << "tinted even while off";
  EXPECT_EQ(control->transform(), ui::AffineTransform::scale(0.7, 0.7));
  // The colour is the first tile's switchShadow, with the half alpha that buildSwitchModels
  // applies.
  EXPECT_EQ(control->layer().shadowColor, hollin::UIColor(0x3A21D9, 0.5));
  EXPECT_EQ(phoneCard->layer().shadowOpacity, 0.3);

  ui::driver::toggle("拦截广告");
  EXPECT_EQ(control->thumbTintColor(), tint);
  runFor(2.5);
  ui::driver::toggle("拦截广告");
  // White appears only after a change to off; a card that was never touched keeps the tint checked
  // above.
  EXPECT_EQ(control->thumbTintColor(), ui::Color::whiteColor());
  const std::vector<device::Record> haptics = device_->records("haptic");
  ASSERT_FALSE(haptics.empty());
  EXPECT_EQ(haptics.front().details["haptic"], "selection");
}

TEST_F(HomeTest, IPadCardsOnePerRow) {
  setDevice(device::Idiom::pad);
  showHome();
  layOutGrid();
  const double width = home_->view()->frame().width();
  auto padCard = std::dynamic_pointer_cast<BVSwiftIPadCollectionViewCell>(card(0));
  ASSERT_NE(padCard, nullptr);
  // One card fills the row less 32 points, at a fixed height: a view 1024 wide gives 992 by 100.
  EXPECT_EQ(padCard->frame().size, (ui::Size{width - 32, 100}));
  EXPECT_GT(card(1)->frame().y(), padCard->frame().y()) << "one per row";
  EXPECT_TRUE(padCard->cardSwitch()->transform().isIdentity());
  EXPECT_EQ(padCard->mainTitleLabel.lock()->text(), "拦截广告");
}

// A localisation in which every tile title reads the same cannot send a tile to another blocker.
class TranslatedHomeTest : public HomeTest {
 protected:
  // Assembles a small app bundle whose "xx" language maps every tile title to "Block", then makes
  // it the main bundle and selects that language. All this happens in the constructor so that it
  // is in place before SetUp builds the models. Info.json is copied, while the plug-ins and
  // frameworks are only linked to the built app.
  TranslatedHomeTest() {
    fs::create_directories(bundle_);
    fs::path built = foundation::besideExecutable(BRENVIK_APP_DIR);
    fs::copy_file(built / "Info.json", bundle_ / "Info.json");
    fs::create_directory_symlink(built / "PlugIns", bundle_ / "PlugIns");
    fs::create_directory_symlink(built / "Frameworks", bundle_ / "Frameworks");
    nlohmann::json table;
    for (const HomeTile& tile : kHomeTiles) table[tile.title] = "Block";
    fs::create_directories(bundle_ / "Resources" / "xx.lproj");
    foundation::writeFileAtomically(bundle_ / "Resources" / "xx.lproj" / "Localizable.json", table.dump());
    foundation::Bundle::setMain(bundle_);
    device::Description description = device_->description();
    description.languageCode = "xx";
    device_->setDescription(description);
  }
  // The main bundle is shared by the whole process, so it is put back for the tests that follow.
  ~TranslatedHomeTest() override { foundation::Bundle::setMain(foundation::besideExecutable(BRENVIK_APP_DIR)); }

  fs::path bundle_ = device_.root() / "TranslatedApp.app";
};

TEST_F(TranslatedHomeTest, TheListKeyChoosesTheBlocker) {
  writeLists();
  BVListDataManager::shared().buildSwitchModels();
  showHome();
  EXPECT_EQ(BVListDataManager::shared().switchModels()[4]->title(), "Block");
  // Eight tiles now read "Block", so the switch is reached by row instead of by title. Row 4 is
  // "block_social".
  card(4)->cardSwitch()->tap();
  EXPECT_TRUE(store()->getBoolForKey("block_social"));
  EXPECT_EQ(outputs(), (std::vector<std::string>{"spoorlinExt.json"}));
}

}  // namespace
}  // namespace brenvik
