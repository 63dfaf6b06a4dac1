/*
 * Checks how an entry's members decide its type, what toDic gives back, and which inputs leave a
 * model unchanged. The cases work on plain values and need no set-up.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigModel.h"

#include <gtest/gtest.h>

namespace olcommon {
namespace {

using nlohmann::json;

TEST(OLRemoteConfigModel, TypeFollowsWhatTheEntryHolds) {
  struct Case {
    const char* entry;
    int type;
  };
  // The rows mark the borders between types. 0 and false are values, since only null counts as
  // absent. The text "5" is no number, so that entry stays at type 1, while 5.5 and 0 are numbers
  // and give type 2.
  const Case cases[] = {
      {R"({})", 0},
      {R"({"k": "color"})", 0},
      {R"({"v": 1})", 0},
      {R"({"k": "color", "v": null})", 0},
      {R"({"k": 7, "v": 1})", 0},
      {R"({"k": "color", "v": "blue"})", 1},
      {R"({"k": "n", "v": 0})", 1},
      {R"({"k": "n", "v": {"a": [1]}})", 1},
      {R"({"k": "n", "v": 1, "e": 5})", 1},
      {R"({"k": "n", "v": 1, "g": 5})", 1},
      {R"({"k": "n", "v": 1, "e": "5", "g": 6})", 1},
      {R"({"k": "n", "v": false, "e": 5, "g": 6})", 2},
      {R"({"k": "n", "v": 1, "e": 5.5, "g": 0, "x": 1})", 2},
  };
  for (const Case& c : cases) {
    const OLRemoteConfigModel model = OLRemoteConfigModel::initWithDic(json::parse(c.entry));
    EXPECT_EQ(model.type(), c.type) << c.entry;
    EXPECT_EQ(model.isValid(), c.type != 0) << c.entry;
  }
}

TEST(OLRemoteConfigModel, KeepsTheEntryAndGivesBackItsFourMembers) {
  const json entry = {{"k", "color"}, {"v", "blue"}, {"e", 12}, {"g", 3}, {"extra", true}};
  const OLRemoteConfigModel model = OLRemoteConfigModel::initWithDic(entry);
  EXPECT_EQ(model.k(), "color");
  EXPECT_EQ(model.org(), entry);
  EXPECT_EQ(model.toDic(), json({{"k", "color"}, {"v", "blue"}, {"e", 12}, {"g", 3}}));
  EXPECT_EQ(OLRemoteConfigModel::initWithDic({{"k", "a"}, {"e", "x"}}).toDic(), json({{"k", "a"}}))
      << "members of the wrong kind are left out";
}

TEST(OLRemoteConfigModel, ParsesTextAndIgnoresWhatIsNoObject) {
  EXPECT_EQ(OLRemoteConfigModel::initWithStr(R"({"k":"a","v":[1,2],"e":1,"g":2})").type(), 2);
  // These fail at two stages: "[1, 2]" is good JSON that parseDic turns away as no object, and the
  // last text lacks its closing brace and does not parse. Either way the model keeps its initial
  // type 0.
  for (const char* text : {"", "   ", "not json", "[1, 2]", R"({"k": "a", "v": 1)"}) {
    EXPECT_EQ(OLRemoteConfigModel::initWithStr(text).type(), 0) << text;
  }
  OLRemoteConfigModel model = OLRemoteConfigModel::initWithDic({{"k", "a"}, {"v", 1}});
  model.parseDic(json::array({1}));
  model.parseStr("[]");
  EXPECT_EQ(model.k(), "a") << "a parse of something else changes nothing";
  // Without a "k" the earlier "a" is cleared instead of kept, which makes the entry invalid
  // although it has a value.
  model.parseDic({{"v", 2}});
  EXPECT_FALSE(model.k()) << "a parse of an object replaces every field";
  EXPECT_FALSE(model.isValid());
}

}  // namespace
}  // namespace olcommon
