/*
 * Builds models with infoWithDict from complete, partial and wrongly typed JSON and checks what
 * their getters return. It also pins down integerValue and stringValue, the two readers that turn
 * a kept JSON value into a number or a text.
 */
#include "Notivo/InApp/OLPADModel.h"

#include <gtest/gtest.h>

namespace notivo {
namespace {

TEST(OLPADModelTest, AMessageBecomesATreeOfModelsWithItsValuesAsSent) {
  const nlohmann::json card = nlohmann::json::parse(R"({
    "msg_id": "m1", "msg_type": 2, "check_num": "c",
    "msg_info": {
      "display_time": "5", "display_button": 1, "skip_fontcolor": "#fff",
      "image": {"imageurl": "https://i/1.png", "width": 300, "height": 250, "action_type": "go_url", "url": "https://x"},
      "bottom_image": {"imageurl": "https://i/2.png"},
      "custom_button": {"action_type": "close"},
      "plain_text": {"title": "T", "content": "C", "button_text": "B", "action_type": "go_url", "url": "u", "activity": "a"}
    },
    "policy": {"show_type": 1, "show_times": 0, "start_time": "2026-01-01 00:00:00", "expire_time": "2026-02-01 00:00:00"}
  })");
  const std::shared_ptr<OLPADModel> model = OLPADModel::infoWithDict(card);
  EXPECT_EQ(model->msg_id(), "m1");
  EXPECT_EQ(model->msg_type(), 2);
  EXPECT_EQ(model->check_num(), "c");
  EXPECT_EQ(model->msg_info().display_time(), "5");  // a text where a number was meant stays a text
  // The conversion happens at reading: integerValue takes the text "5" as 5 and leaves the field
  // as it is.
  EXPECT_EQ(OLPBaseModel::integerValue(model->msg_info().display_time()), 5);
  EXPECT_EQ(model->msg_info().image().imageurl(), "https://i/1.png");
  EXPECT_EQ(model->msg_info().image().width(), 300);
  EXPECT_EQ(model->msg_info().bottom_image().imageurl(), "https://i/2.png");
  EXPECT_EQ(model->msg_info().custom_button().action_type(), "close");
  EXPECT_EQ(model->msg_info().plain_text().activity(), "a");
  EXPECT_EQ(model->policy().show_times(), 0);
  EXPECT_EQ(model->policy().expire_time(), "2026-02-01 00:00:00");
}

TEST(OLPADModelTest, MissingEntriesLeaveEmptyFieldsAndModels) {
  // Four poor inputs: an object without sub-entries, null, an array, and an object whose policy is
  // a text. Each must give a whole tree with null leaves instead of failing.
  for (const nlohmann::json& dict : {nlohmann::json::parse(R"({"msg_id": "m"})"), nlohmann::json(nullptr),
                                     nlohmann::json::array({1, 2}), nlohmann::json::parse(R"({"policy": "none"})")}) {
    SCOPED_TRACE(dict.dump());
    const std::shared_ptr<OLPADModel> model = OLPADModel::infoWithDict(dict);
    EXPECT_TRUE(model->policy().show_type().is_null());
    EXPECT_TRUE(model->policy().start_time().is_null());
    // Two levels down without a check in between, so both msg_info and its image must exist
    // although no input has them.
    EXPECT_TRUE(model->msg_info().image().imageurl().is_null());
    EXPECT_TRUE(model->msg_type().is_null());
  }
}

TEST(OLPADModelTest, FieldsReadAsNumbersAndTexts) {
  struct Case {
    nlohmann::json value;
    std::int64_t integer;
    std::string text;
  };
  // A fraction is cut, not rounded, so 2.9 gives 2. A text counts by its leading digits: "12abc"
  // is 12 and "abc" is 0. 1e300 is beyond 64 bits and gives 0. stringValue does not print numbers:
  // anything but a text gives the empty text.
  const std::vector<Case> cases = {
      {2, 2, ""},       {2.9, 2, ""},    {"12abc", 12, "12abc"}, {"abc", 0, "abc"},
      {true, 1, ""},    {nullptr, 0, ""}, {1e300, 0, ""},        {nlohmann::json::object(), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(OLPBaseModel::integerValue(c.value), c.integer);
    EXPECT_EQ(OLPBaseModel::stringValue(c.value), c.text);
  }
}

}  // namespace
}  // namespace notivo
