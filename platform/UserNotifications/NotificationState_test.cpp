/*
 * Checks that the notification state outlives damaged text and deeply nested payloads, using a
 * state file on a temporary device. The first test puts damage straight into the file and then
 * reads and updates it; the others go in through NotificationState::update. Log lines are part of
 * what is checked, so stderr is captured around the calls, and an empty capture means that the
 * file held nothing damaged.
 */
#include "platform/UserNotifications/NotificationState.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"

namespace usernotifications {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Neither byte can occur anywhere in valid UTF-8.
const std::string kBad = "\xff\xfe";
const std::string kToken(32, '\x07');

// Builds an entry in its stored form, so the keys must match those that toDictionary writes.
json delivered(const std::string& identifier, const std::string& text, const json& userInfo) {
  return {{"identifier", identifier}, {"text", text}, {"userInfo", userInfo}};
}

// A registered device with two delivered notifications around `damaged`.
json storedWith(const json& damaged) {
  // The damaged entry sits at index 1, hence "delivered[1]" in the expected log lines. No
  // "requestedKinds" is given, so that field reads as its default of 0.
  return {{"answerAllows", true},
          {"authorization", "authorized"},
          {"allowedKinds", 7},
          {"registered", true},
          {"deviceToken", json::binary({kToken.begin(), kToken.end()})},
          {"badge", 3},
          {"delivered", json::array({delivered("first", "新消息", {{"d", "m1"}}), damaged,
                                     delivered("second", "hello", json::object())})}};
}

class NotificationStateTest : public ::testing::Test {
 protected:
  // Spelled out here because stateFile is local to the implementation; the two paths must agree.
  std::filesystem::path file() const { return device_.root() / "Notifications" / "state"; }

  std::vector<std::string> identifiers(const NotificationState& state) const {
    std::vector<std::string> names;
    for (const DeliveredNotification& entry : state.delivered) names.push_back(entry.identifier);
    return names;
  }

  device::testing::TemporaryDevice device_;
};

TEST_F(NotificationStateTest, ADamagedEntryReadsAsAbsentAndTheRestOutliveTheNextWrite) {
  // Each case damages one place where text can sit, and `entry` is the name the log must give it.
  // The cut text ends after two bytes of a character whose first byte, E6, announces three.
  const struct {
    const char* name;
    json stored;
    std::string entry;
  } cases[] = {
      {"identifier", storedWith(delivered(kBad, "t", json::object())), "delivered[1]"},
      {"text", storedWith(delivered("id", "cut \xe6\x96", json::object())), "delivered[1]"},
      {"a text of the payload", storedWith(delivered("id", "t", {{"aps", {{"alert", kBad}}}})), "delivered[1]"},
      {"a key of the payload", storedWith(delivered("id", "t", {{kBad, 1}})), "delivered[1]"},
      {"the registration error", [] {
         json stored = storedWith(delivered("middle", "t", json::object()));
         // C0 AF is an overlong form of "/", which UTF-8 forbids although the bytes have the shape
         // of a two-byte character.
         stored["registrationError"] = "no \xc0\xaf";
         return stored;
       }(), "registrationError"},
  };
  ASSERT_TRUE(foundation::createDirectory(file().parent_path()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written directly and not through update, which would leave the damage out before it reached
    // the file.
    ASSERT_TRUE(foundation::writeDictionaryFile(file(), c.stored));
    const std::string damagedLine = "damaged entry \"" + c.entry + "\" in notification state file " +
                                    file().string() + " (text that is not valid UTF-8), reading it as absent\n";
    ::testing::internal::CaptureStderr();
    NotificationState state = NotificationState::read(*device_);
    // Comparing the whole output also proves that the damage is reported once and nothing else is
    // logged.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);
    EXPECT_EQ(state.authorization, Authorization::authorized);
    EXPECT_TRUE(state.registered);
    EXPECT_EQ(state.deviceToken, kToken);
    EXPECT_EQ(state.registrationError, std::nullopt);
    // A superset, because in the registration error case the middle notification is sound and
    // stays: three identifiers there, two in the other cases.
    EXPECT_THAT(identifiers(state), ::testing::IsSupersetOf({"first", "second"}));

    ::testing::internal::CaptureStderr();
    // The read before wrote nothing back, so update meets the same damage and logs the same line;
    // its write then removes it.
    NotificationState::update(*device_, [](NotificationState& s) { s.badge = 5; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);
    ::testing::internal::CaptureStderr();
    NotificationState after = NotificationState::read(*device_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the write left the damaged entry out";
    EXPECT_EQ(identifiers(after), identifiers(state));
    EXPECT_EQ(after.delivered.front().text, "新消息");
    EXPECT_EQ(after.deviceToken, kToken);
    EXPECT_EQ(after.badge, 5);
  }
}

// The deepest payload the platform reads is kept several levels down in the file; the whole state
// must still read back.
TEST_F(NotificationStateTest, TheDeepestPayloadThePlatformReadsIsStoredAndReadBack) {
  json deep = json::object();
  // The empty object is level 1 and each pass wraps it once more, so the result has exactly
  // kMaxJSONDepth levels. With a limit of 3 it would be {"d":{"d":{}}}.
  for (int level = 1; level < foundation::JSONSerialization::kMaxJSONDepth; ++level) deep = {{"d", deep}};
  // Proves that the platform's reader takes this depth; otherwise the test would be about a
  // payload that cannot arrive.
  ASSERT_TRUE(foundation::JSONSerialization::JSONObjectWithData(deep.dump()).ok());
  NotificationState::update(*device_, [&](NotificationState& s) {
    s.deviceToken = kToken;
    // In the file the payload lies inside the state dictionary, the delivered list and its entry,
    // so the nesting goes three levels beyond the limit for the payload alone.
    s.delivered.push_back({"deep", "text", deep});
  });
  ::testing::internal::CaptureStderr();
  NotificationState stored = NotificationState::read(*device_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(stored.deviceToken, kToken);
  ASSERT_EQ(identifiers(stored), std::vector<std::string>{"deep"});
  EXPECT_EQ(stored.delivered.front().userInfo, deep);
}

TEST_F(NotificationStateTest, TextThatIsNotUtf8IsNeverStored) {
  NotificationState::update(*device_, [](NotificationState& s) {
    s.delivered.push_back({"kept", "text", json::object()});
  });
  ::testing::internal::CaptureStderr();
  NotificationState changed = NotificationState::update(*device_, [](NotificationState& s) {
    s.delivered.push_back({kBad, "text", json::object()});
    s.delivered.push_back({"id", "cut \xe6\x96", json::object()});
    // The bad text is inside a list in the payload, so the check has to go down through nested
    // values.
    s.delivered.push_back({"id", "text", {{"list", json::array({kBad})}}});
    s.delivered.push_back({"also kept", "text", json::object()});
    s.registrationError = "error " + kBad;
    s.badge = 2;
  });
  const std::string log = ::testing::internal::GetCapturedStderr();
  // One line for each of the three refused notifications and one for the registration error.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
  // Each of the two bad bytes of the identifier becomes one replacement character, EF BF BD.
  EXPECT_THAT(log, HasSubstr("notification state refuses the delivered notification \"\xEF\xBF\xBD\xEF\xBF\xBD\" "
                             "(text that is not valid UTF-8)\n"));
  EXPECT_THAT(log, HasSubstr("notification state refuses the registration error (text that is not valid UTF-8)\n"));
  EXPECT_EQ(identifiers(changed), (std::vector<std::string>{"kept", "also kept"}));
  EXPECT_EQ(changed.registrationError, std::nullopt);

  ::testing::internal::CaptureStderr();
  NotificationState stored = NotificationState::read(*device_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(identifiers(stored), identifiers(changed));
  EXPECT_EQ(stored.badge, 2);
}

}  // namespace
}  // namespace usernotifications
