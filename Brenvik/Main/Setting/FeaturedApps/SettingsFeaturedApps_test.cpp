/*
 * Drives the featured apps end to end: a preset document goes in, a lookup goes out to a loopback
 * service, and the answer comes back as the shared app list, the rows of the list view and the
 * height of the Settings header. A test scripts the answer before it delivers the preset, because
 * the delivery itself starts the lookup and runs it to its end. The service address comes from the
 * main bundle and the country from the device description, so both are set before the delivery
 * too.
 */
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedApps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsLookup.h"
#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsPreset.h"
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppCell.h"
#include "Brenvik/Main/Setting/FeaturedApps/SettingsFeaturedAppsView.h"
#include "Brenvik/Main/Setting/FeaturedApps/testing/LookupService.h"
#include "Brenvik/Main/Setting/VC/BVSettingViewController.h"
#include "Brenvik/Main/Stat/Track/BvMarket.h"
#include "platform/Hollin/Preset.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/ui/testing/ScreenTest.h"
#include "platform/foundation/ExecutablePath.h"

namespace brenvik {
namespace {

using nlohmann::json;

class FeaturedAppsTest : public ui::testing::ScreenTest {
 protected:
  // The bundle must name the service before the market's services are set up. The idle run lets
  // any work they queue end before the test body starts.
  FeaturedAppsTest() {
    setLookupService(service_.address());
    BvMarket::shared().setupServices();
    runUntilIdle();
  }

  // Rewrites the whole Info.json and makes the bundle main again. Null leaves the key out; any
  // other value goes in as it is, so malformed ones can be tried. A failed ASSERT leaves only this
  // function, not the calling test.
  void setLookupService(const json& value) {
    json info = {{"CFBundleShortVersionString", "3.2.0"}};
    if (!value.is_null()) info[featured_apps::kLookupServiceKey] = value;
    ASSERT_TRUE(foundation::writeFileAtomically(bundle_ / "Info.json", info.dump()));
    foundation::Bundle::setMain(bundle_.path());
  }
  void setRegion(const std::string& region, const std::string& language = "zh-Hans") {
    device::Description description = device_->description();
    description.regionCode = region;
    description.languageCode = language;
    device_->setDescription(description);
  }
  // New presets arrive, and the lookup they start ends.
  void deliverPreset(const json& document) {
    ASSERT_TRUE(hollin::JSON::update({{featured_apps::kPresetName, document}}));
    runUntilIdle();
  }
  static std::vector<json> apps() { return SettingsFeaturedApps::shared()->apps(); }
  // A lookup answer with one result per entry.
  static std::string results(const json& entries) { return json{{"resultCount", entries.size()}, {"results", entries}}.dump(); }
  std::string icon(const std::string& name) const { return service_.address() + "/icons/" + name + ".png"; }

  // A list as the Settings tab makes it, its table built and its rows loaded.
  std::shared_ptr<SettingsFeaturedAppsView> makeList() {
    // The first idle run is needed before tableView() can be used, since the table is built on the
    // queue's next turn. The frame is set by hand from fittingHeight(), asking for the section
    // count makes the table load its rows, and the second run lets their icons arrive.
    std::shared_ptr<SettingsFeaturedAppsView> list = BvMarket::shared().makeFeaturedAppsView(390);
    runUntilIdle();
    list->tableView()->setFrame({0, 0, 390, list->fittingHeight()});
    list->tableView()->numberOfSections();
    runUntilIdle();
    return list;
  }
  static std::shared_ptr<SettingsFeaturedAppCell> row(SettingsFeaturedAppsView& list, int index) {
    return std::dynamic_pointer_cast<SettingsFeaturedAppCell>(list.tableView()->cellForRowAt({0, index}));
  }
  std::vector<std::string> loggedLines() const {
    std::vector<std::string> lines;
    std::ifstream in(device_->libraryPath() / "Logs" / "debug.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The device belongs to the base class, so it exists before the service is routed on it and
  // outlives the service.
  testing::LookupService service_{*device_};
  foundation::testing::TemporaryDirectory bundle_;
};

TEST_F(FeaturedAppsTest, TheLookupAsksForTheDigitIdentifiersInTheStoreRegion) {
  struct Case {
    const char* region;
    json apps;
    const char* target;
  };
  // Numbers and digit strings are both taken, in preset order, and "007" keeps its zeros. The
  // region goes out in the case it has, except that "ch" is asked as "us". In the last case 7.5
  // and the strings with "&", "#" or a space, which would change the query, are dropped, leaving
  // 3,8.
  const Case cases[] = {
      {"CN", {"1623049871", 989, "007"}, "GET /lookup?country=CN&id=1623049871,989,007"},
      {"ch", {"1"}, "GET /lookup?country=us&id=1"},
      {"US", {"1"}, "GET /lookup?country=US&id=1"},
      {"jp", {"3", "12&country=ru", "4#x", "5 6", 7.5, "8"}, "GET /lookup?country=jp&id=3,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    setRegion(c.region);
    const size_t before = service_.lookups().size();
    deliverPreset({{"apps", c.apps}});
    std::vector<std::string> lookups = service_.lookups();
    ASSERT_EQ(lookups.size(), before + 1);
    EXPECT_EQ(lookups.back(), c.target);
  }
}

TEST_F(FeaturedAppsTest, EachLaunchStartsEmptyAndLooksUpTheStoredPresetsOnce) {
  // In nlohmann's braces a list made up only of pairs led by a string is an object and any other
  // list an array, so the extra outer braces here make an array of one entry.
  service_.answer(200, results({{{"trackId", 1}}}));
  deliverPreset({{"apps", {"1"}}});
  ASSERT_EQ(apps().size(), 1u);

  device_.relaunch();
  EXPECT_TRUE(apps().empty());
  BvMarket::shared().setupServices();
  runUntilIdle();
  // One lookup came from the delivery and one from the setup after the relaunch: the preset
  // outlives a launch, the found apps do not.
  EXPECT_EQ(service_.lookups().size(), 2u);
  EXPECT_EQ(apps().size(), 1u);
}

TEST_F(FeaturedAppsTest, TheAppNamesTheLookupServiceUnderTheReservedTestDomain) {
  std::shared_ptr<foundation::Bundle> shipped = foundation::Bundle::bundleWithPath(foundation::besideExecutable(BRENVIK_APP_DIR));
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(shipped->objectForInfoDictionaryKey(featured_apps::kLookupServiceKey), testing::LookupService::address());
}

TEST_F(FeaturedAppsTest, NoLookupWithoutIdentifiersOrAServiceAddress) {
  for (const json& document : {json::object(), json{{"apps", json::array()}}, json{{"apps", {"1&2", "x"}}},
                               json{{"apps", "123"}}, json("not an object")}) {
    deliverPreset(document);
  }
  // An address with a path, one with another scheme and one with no scheme. With the missing key
  // below that makes 3 + 1 = 4 logged complaints; the five presets above stop for want of
  // identifiers and add none.
  for (const char* malformed : {"https://lookup.brenvik.test/lookup", "ftp://lookup.brenvik.test", "lookup"}) {
    setLookupService(malformed);
    deliverPreset({{"apps", {"1"}}});
  }
  setLookupService(nullptr);
  deliverPreset({{"apps", {"1"}}});
  EXPECT_TRUE(service_.lookups().empty());

  size_t complaints = 0;
  for (const std::string& line : loggedLines()) complaints += line.find("FeaturedAppsLookupURL") != std::string::npos;
  EXPECT_EQ(complaints, 4u) << "one line for each lookup the service value stopped";
}

TEST_F(FeaturedAppsTest, OnlyANonEmptyResultsArrayReplacesTheList) {
  service_.answer(200, results({{{"trackId", 1}}, {{"trackId", 2}}}));
  deliverPreset({{"apps", {"1", "2"}}});
  const std::vector<json> found = apps();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(BvMarket::shared().featuredApps(), found);

  struct Case {
    int status;
    const char* body;
  };
  // The 500 carries a well-formed result, so its status alone must rule it out. The 200s fail on
  // their bodies: no JSON, an empty array, an object for "results", no "results", and an array at
  // the top.
  const Case failures[] = {
      {500, R"({"results":[{"trackId":3}]})"},
      {404, ""},
      {200, "not json"},
      {200, R"({"results":[]})"},
      {200, R"({"results":{"trackId":3}})"},
      {200, R"({"resultCount":0})"},
      {200, R"([{"trackId":3}])"},
  };
  for (const Case& c : failures) {
    service_.answer(c.status, c.body);
    deliverPreset({{"apps", {"3"}}});
    EXPECT_EQ(apps(), found) << c.status << " " << c.body;
  }
  const size_t lookups = service_.lookups().size();
  // 1 + 7 = 8: each failure did reach the service, and none was tried again.
  EXPECT_EQ(lookups, 1u + std::size(failures));
}

TEST_F(FeaturedAppsTest, RowsShowThePresetNameElseTheStoreNameAndTheIcon) {
  service_.answer(200, results({
                           {{"trackId", 111}, {"trackName", "Store One"}, {"artworkUrl100", icon("one")}},
                           {{"trackId", "222"}, {"trackName", "Store Two"}, {"artworkUrl100", "not an address"}},
                           {{"trackId", 333}, {"trackName", "Store Three"}},
                           {{"trackName", 5}, {"trackId", json::object()}, {"artworkUrl100", json::array()}},
                           "not an object",
                       }));
  // A name in the device's language wins, then "others", then the store's name. An empty name
  // counts as present but unusable: in zh-Hans "222" falls to "Store Two", not to "Two", while
  // "333", with no zh-Hans entry, shows "Three". The last two entries still take a row, with an
  // empty title.
  const json preset = {{"apps", {"111", "222", "333"}},
                       {"111", {{"zh-Hans", "一号"}, {"others", "One"}}},
                       {"222", {{"zh-Hans", ""}, {"others", "Two"}}},
                       {"333", {{"others", "Three"}}}};
  struct Case {
    const char* language;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"zh-Hans", {"一号", "Store Two", "Three", "", ""}},
      {"en", {"One", "Two", "Three", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    setRegion("CN", c.language);
    deliverPreset(preset);
    std::shared_ptr<SettingsFeaturedAppsView> list = makeList();
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row(*list, i)->titleLabel()->text(), c.titles[static_cast<size_t>(i)]) << i;

    std::shared_ptr<ui::Image> loaded = row(*list, 0)->iconImageView()->image();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->source(), icon("one"));
    EXPECT_EQ(std::string(loaded->data().begin(), loaded->data().end()), "png:one");
    // A text that is no address, a missing one, an array and a non-object entry each leave the row
    // without an image.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(row(*list, i)->iconImageView()->image(), nullptr) << i;
  }
}

TEST_F(FeaturedAppsTest, ATapDimsTheRowAndOpensTheStorePageOfAnAppWithAnIdentifier) {
  service_.answer(200, results({{{"trackId", 111}}, {{"trackId", "222"}}, {{"trackName", "No identifier"}}}));
  deliverPreset({{"apps", {"111"}}});
  std::shared_ptr<SettingsFeaturedAppsView> list = makeList();
  std::shared_ptr<ui::View> content = row(*list, 0)->contentView();

  list->tableView()->tapRow({0, 0});
  EXPECT_EQ(content->alpha(), 0.6);
  runFor(0.199);
  EXPECT_EQ(content->alpha(), 0.6);
  // 0.199 + 0.001 makes the 0.2 seconds that the dimming lasts.
  runFor(0.001);
  EXPECT_EQ(content->alpha(), 1.0);

  list->tableView()->tapRow({0, 1});
  list->tableView()->tapRow({0, 2});
  // Three taps leave two records, as the third entry has no "trackId". The number 111 and the
  // string "222" both reach the store as strings.
  std::vector<device::Record> shown = device_->records("app-store");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].details, (json{{"appID", "111"}, {"inApp", true}}));
  EXPECT_EQ(shown[1].details, (json{{"appID", "222"}, {"inApp", true}}));
}

TEST_F(FeaturedAppsTest, TheListTakesThePresetStyle) {
  service_.answer(200, results({{{"trackId", 1}}, {{"trackId", 2}}, {{"trackId", 3}}}));
  deliverPreset({{"apps", {"1", "2", "3"}},
                 {"insets", {8, 16, 12, 16}},
                 {"rowHeight", 60},
                 {"fontSize", 14},
                 {"titleColor", "0x336699"},
                 {"backgroundColor", "FFFFFF"},
                 {"iconSize", 36},
                 {"cornerRadius", 12}});
  std::shared_ptr<SettingsFeaturedAppsView> list = makeList();
  EXPECT_EQ(list->frame().size, (ui::Size{390, 8 + 3 * 60 + 12}));
  ui::TableView& table = *list->tableView();
  EXPECT_EQ(table.rowHeight(), 60);
  EXPECT_EQ(table.backgroundColor(), hollin::UIColor(0xFFFFFF, 1.0));
  EXPECT_EQ(table.layer().cornerRadius, 12);
  EXPECT_FALSE(table.isScrollEnabled());
  EXPECT_EQ(table.separatorStyle(), ui::TableViewCellSeparatorStyle::none);
  std::vector<std::string> edges;
  for (const auto& constraint : table.constraints()) edges.push_back(constraint->description());
  // The insets run top, left, bottom, right; the bottom and right ones turn negative because they
  // pull the edge inwards.
  EXPECT_EQ(edges, (std::vector<std::string>{"TableView.top == SettingsFeaturedAppsView.top + 8",
                                             "TableView.left == SettingsFeaturedAppsView.left + 16",
                                             "TableView.bottom == SettingsFeaturedAppsView.bottom - 12",
                                             "TableView.right == SettingsFeaturedAppsView.right - 16"}));

  std::shared_ptr<SettingsFeaturedAppCell> cell = row(*list, 2);
  EXPECT_EQ(cell->titleLabel()->font(), ui::Font::systemFont(14, ui::FontWeight::regular));
  EXPECT_EQ(cell->titleLabel()->textColor(), hollin::UIColor(0x336699, 1.0));
  EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::none);
  std::vector<double> iconSides;
  for (const auto& constraint : cell->iconImageView()->constraints()) {
    // A constraint without a second item is a fixed size, here the icon's width and height.
    if (constraint->secondItem() == nullptr) iconSides.push_back(constraint->constant());
  }
  EXPECT_EQ(iconSides, (std::vector<double>{36, 36}));
}

TEST_F(FeaturedAppsTest, TheSettingsHeaderGrowsWithTheApps) {
  struct Case {
    const char* name;
    json results;
    double height;
  };
  // The case without apps must come first: the shared list keeps its last non-empty answer, so
  // after the other case it would still hold three. Three rows of 60 and insets of 5 and 7 add 192
  // to the block's 160, giving 352.
  const Case cases[] = {
      {"no apps", nullptr, 160 + 5 + 7},
      {"three apps of 60 points", {{{"trackId", 1}}, {{"trackId", 2}}, {{"trackId", 3}}}, 160 + 180 + 5 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.results.is_null()) service_.answer(200, results(c.results));
    deliverPreset({{"apps", {"1", "2", "3"}}, {"rowHeight", 60}, {"insets", {5, 0, 7, 0}}});
    auto settings = std::make_shared<BVSettingViewController>();
    ui::TableView& table = *settings->tableView();
    EXPECT_EQ(settings->heightForHeaderInSection(table, 0), c.height);
    std::shared_ptr<ui::View> header = settings->viewForHeaderInSection(table, 0);
    ASSERT_EQ(header->subviews().size(), 2u);
    EXPECT_EQ(header->subviews()[1], settings->featureApps());
  }
}

}  // namespace
}  // namespace brenvik
