/*
 * Exercises command lines from splitting to their effect on a device. The first tests need only
 * text: they split lines, check good and bad ones, and turn words back into a line. The rest run
 * commands against a screen built by a fixture, then compare the returned text, the controls, the
 * device's description or what callbacks received. Rows of a table run in order on one device, so
 * a later row may depend on what an earlier one did, and moving rows can change the expected
 * answers.
 */
#include "platform/simulator/Commands.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/UserNotifications/NotificationState.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Files.h"
#include "platform/network/Reachability.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenTest.h"

namespace simulator {
namespace {

TEST(SplitWordsTest, WordsAndQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // Inside double quotes a backslash escapes a quote or another backslash, while in the bare word
  // a\b it stays as typed. An empty line has no words, but a pair of quotes is one empty word.
  const std::vector<Case> cases = {
      {"", {}},
      {"  tap   设置 ", {"tap", "设置"}},
      {"type \"search field\" \"a \\\"quoted\\\" \\\\ text\"", {"type", "search field", "a \"quoted\" \\ text"}},
      {"tap \"\"", {"tap", ""}},
      {"tap a\\b", {"tap", "a\\b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(splitWords(c.line), c.words);
  }
  // A quote left open is an error, not a word that runs to the end of the line.
  EXPECT_THROW(splitWords("tap \"open"), CommandError);
  // A closing quote has to end the word; the b that follows is refused instead of being joined to
  // a.
  EXPECT_THROW(splitWords("tap \"a\"b"), CommandError);
}

// No screen is set up here, because checkCommand parses a line and runs nothing.
TEST(CheckCommandTest, RefusesMalformedLinesAndAcceptsWellFormedOnes) {
  const std::vector<std::string> bad = {
      "dance", "screen now", "tap", "tap a b", "type", "wait soon", "wait -1", "wait 1e9", "wait nan",
      "notify {not json", "notify", "web-message", "safari", "safari reboot", "safari status now",
      "safari enable", "safari disable a b", "route", "route x.test", "route x.test 10.1.1.1:80",
      "route x.test 127.0.0.1:0", "route \"a b\" 127.0.0.1:80", "route off a b", "trust", "network now", "network wired", "network wifi now", "preset",
      "preset get X", "preset set", "preset set X", "preset set X {oops", "preset unset", "preset show all",
      "defaults a b", "defaults write k", "defaults write k -data abc",
      "defaults write k -data zz", "defaults a b c d e", "keychain x", "pasteboard a b",
      "uninstall now", "device set", "device set machine", "device show", "location", "location 31.2",
      "location 91 0", "location 0 -180.5", "location nan 0", "location 1x 2", "location off now", "location on",
      "log all", "log last now", "tap a in", "tap a in b in c", "tap a number", "tap a number 0", "tap a number 2x",
      "tap a at 2", "toggle a b", "type a b", "type a into", "type a into b number -1", "clear a b", "rotate sideways",
  };
  for (const std::string& line : bad) {
    // Names the line in a failure message, since the loop gives each row the same source position.
    SCOPED_TRACE(line);
    EXPECT_THROW(checkCommand(line), CommandError);
  }
  // JSON goes through the platform's reader, which takes no nesting deeper than it can hand on.
  EXPECT_THROW(checkCommand("notify {\"x\":" + std::string(600, '[') + std::string(600, ']') + "}"), CommandError);
  // Some rows show how words are read: "type in" types the text "in", because nothing follows it
  // as a target, and "number 2" may stand before "in b". The blank line and the comment pass
  // because parse returns an empty result for them.
  const std::vector<std::string> good = {
      "", "   # a comment", "screen", "tap \"广告 拦截\"", "toggle ads", "type hello", "wait 1.5",
      "notify {\"content\": \"x\", \"ok\": \"OK\"}", "background", "foreground", "safari status",
      "safari enable all", "safari disable Siftwell", "web-message {\"cmd\": \"ping\"}",
      "route * 127.0.0.1:8443", "route API.brenvik.test [::1]:1", "route off", "route off *", "trust ca.pem",
      "network", "network none", "network wifi", "network cellular", "preset set S.UpdateAlert.Enabled true", "preset set \"a name\" {\"k\": [1, \"v w\"]}",
      "preset unset X", "preset show",
      "defaults", "defaults k",
      "defaults write k text", "defaults write k -data 00ff", "defaults delete k", "keychain", "pasteboard",
      "pasteboard org.OpenUDID.slot.0", "uninstall", "device", "device set machine iPhone15,3",
      "location 31.2304 121.4737", "location -90 180", "location off", "location fail", "log", "log last",
      "tap a in b", "tap a number 2", "tap a number 2 in b", "toggle a in \"b c\"", "type \"hello world\"",
      "type in", "type a into b", "type a into b in c number 1", "clear", "clear b", "clear b in c",
      "rotate landscape-left", "rotate portrait",
  };
  for (const std::string& line : good) {
    SCOPED_TRACE(line);
    EXPECT_NO_THROW(checkCommand(line));
  }
  // Of the lines asked about here, tapping needs the app; the others are about device settings or
  // stored data and have to work with no app launched.
  EXPECT_TRUE(needsApp("tap x"));
  EXPECT_FALSE(needsApp("safari status"));
  EXPECT_FALSE(needsApp("web-message {}"));
  EXPECT_FALSE(needsApp("route off"));
  EXPECT_FALSE(needsApp("preset show"));
  EXPECT_FALSE(needsApp("analytics"));
  EXPECT_FALSE(needsApp("defaults"));
  EXPECT_FALSE(needsApp("uninstall"));
  EXPECT_FALSE(needsApp("location off"));
}

// Expected texts are what a person would type: quotes appear just where a word would otherwise be
// split, lost or misread.
TEST(CommandLineTest, QuotesWordsButPassesJSONThrough) {
  EXPECT_EQ(commandLine({"tap", "广告 拦截"}), "tap \"广告 拦截\"");
  EXPECT_EQ(commandLine({"tap", "a\"b"}), "tap \"a\\\"b\"");
  EXPECT_EQ(commandLine({"tap", ""}), "tap \"\"");
  EXPECT_EQ(commandLine({"safari", "enable", "all"}), "safari enable all");
  EXPECT_EQ(commandLine({"web-message", "{\"cmd\": \"ping\"}"}), "web-message {\"cmd\": \"ping\"}");
  // The name is quoted for its blank, but the JSON after it keeps its own quotes and blanks
  // untouched. Quoted as a word, it would reach the JSON reader as a string and not as an object.
  EXPECT_EQ(commandLine({"preset", "set", "a name", "{\"k\": \"v w\"}"}), "preset set \"a name\" {\"k\": \"v w\"}");
  EXPECT_EQ(commandLine({"route", "*", "127.0.0.1:8443"}), "route * 127.0.0.1:8443");
  // Splitting the built line has to give back the same words, also for a quote inside a word and
  // for a leading # that would otherwise start a comment.
  for (const auto& words : std::vector<std::vector<std::string>>{{"tap", "x \" y"}, {"type", "# not a comment"}}) {
    EXPECT_EQ(splitWords(commandLine(words)), words);
  }
}

// What running the line fails with.
std::string failure(const std::string& line) {
  try {
    runCommand(line);
  } catch (const CommandError& error) {
    return error.what();
  }
  // A run that succeeds returns this text, which differs from the expected errors, so the
  // comparison in the test fails and shows why. Exceptions of other types are not caught and fail
  // the test themselves.
  return "(no failure)";
}

// One text field and one switch on a screen. The test framework makes a new fixture object for
// each test, so text and switch state do not carry over.
class CommandsOnScreenTest : public ui::testing::ScreenTest {
 protected:
  void SetUp() override {
    auto screen = std::make_shared<ui::ViewController>();
    // Commands find the field by this placeholder and the switch by its identifier: "tap domain"
    // and "toggle feature".
    field_->setPlaceholder("domain");
    toggle_->setAccessibilityIdentifier("feature");
    screen->view()->addSubview(field_);
    screen->view()->addSubview(toggle_);
    show(screen);
  }
  std::shared_ptr<ui::TextField> field_ = std::make_shared<ui::TextField>();
  std::shared_ptr<ui::Switch> toggle_ = std::make_shared<ui::Switch>();
};

TEST_F(CommandsOnScreenTest, TapThenTypeFillsTheFieldBeingEdited) {
  // With no field being edited there is nowhere for the text to go. The tap below starts the
  // editing, after which the same line works.
  EXPECT_THROW(runCommand("type example.com"), CommandError);
  runCommand("tap domain");
  runCommand("type example.com");
  EXPECT_EQ(field_->text(), "example.com");
  runCommand("toggle feature");
  EXPECT_TRUE(toggle_->isOn());
  EXPECT_THROW(runCommand("tap \"nothing shows this\""), CommandError);
}

// Two cards, each a title, a field and a "关闭拦截" button.
class TwinCardsCommandTest : public ui::testing::ScreenTest {
 protected:
  // Both cards use the same placeholder and the same button title, so a command that names one of
  // these alone is ambiguous. Only the card's title, or a number, tells them apart.
  void SetUp() override {
    auto screen = std::make_shared<ui::ViewController>();
    for (const char* title : {"拦截恶意页面", "拦截挖矿程序"}) {
      auto card = std::make_shared<ui::View>();
      auto label = std::make_shared<ui::Label>();
      label->setText(title);
      auto field = std::make_shared<ui::TextField>();
      field->setPlaceholder("域名");
      auto off = std::make_shared<ui::Button>();
      off->setTitle("关闭拦截", ui::ControlStateBit::normal);
      // title is captured by value and points to a string literal, so it is still valid when a tap
      // comes after the loop has ended.
      off->addAction([this, title](ui::Control&) { taps_.push_back(title); }, ui::ControlEvent::touchUpInside);
      for (std::shared_ptr<ui::View> v : std::vector<std::shared_ptr<ui::View>>{label, field, off}) card->addSubview(v);
      fields_.push_back(field);
      screen->view()->addSubview(card);
    }
    show(screen);
  }
  std::vector<std::string> taps_;
  // In the order of the cards, so fields_[1] belongs to the second card, 拦截挖矿程序.
  std::vector<std::shared_ptr<ui::TextField>> fields_;
};

// The failure lists the command that picks each control, which runs as it reads.
TEST_F(TwinCardsCommandTest, AFailureForSeveralControlsListsTheCommandThatPicksEach) {
  // Each listed line is a complete command with the card's title added after "in", so it can be
  // copied and run; the next step does that with the second one.
  EXPECT_EQ(failure("tap 关闭拦截"),
            "\"关闭拦截\" names more than one control; pick one:\n"
            "  tap 关闭拦截 in 拦截恶意页面    (button \"关闭拦截\")\n"
            "  tap 关闭拦截 in 拦截挖矿程序    (button \"关闭拦截\")");
  runCommand("tap 关闭拦截 in 拦截挖矿程序");
  // Numbers count from 1 in the order of the list above, so this reaches the first card. taps_
  // therefore holds the second title before the first.
  runCommand("tap 关闭拦截 number 1");
  EXPECT_EQ(taps_, (std::vector<std::string>{"拦截挖矿程序", "拦截恶意页面"}));

  EXPECT_EQ(failure("type \"a b\" into 域名"),
            "\"域名\" names more than one text field; pick one:\n"
            "  type \"a b\" into 域名 in 拦截恶意页面    (field placeholder \"域名\")\n"
            "  type \"a b\" into 域名 in 拦截挖矿程序    (field placeholder \"域名\")");
  runCommand("type \"ads example\" into 域名 in 拦截挖矿程序");
  EXPECT_EQ(fields_[1]->text(), "ads example");
  // Clearing leaves the field in editing, which is why the next type needs no "into" and still
  // lands in the second card.
  runCommand("clear 域名 in 拦截挖矿程序");
  runCommand("type ads.example.com");
  EXPECT_EQ(fields_[1]->text(), "ads.example.com");
  // A field that holds text is described by that text, and the one being edited is marked. The
  // first card's field is still empty and shows its placeholder.
  EXPECT_EQ(failure("clear 域名"),
            "\"域名\" names more than one text field; pick one:\n"
            "  clear 域名 in 拦截恶意页面    (field placeholder \"域名\")\n"
            "  clear 域名 in 拦截挖矿程序    (field \"ads.example.com\" editing)");
  // Without a name, clear empties the field being edited.
  runCommand("clear");
  EXPECT_EQ(fields_[1]->text(), "");
}

// Each command that changes the device says what it did; a turned screen says so at its top.
TEST_F(CommandsOnScreenTest, CommandsThatChangeTheDeviceSayWhatTheyDid) {
  struct Case {
    std::string line;
    std::string said;
  };
  // "AP8=" is the Base64 of the two bytes 00 ff. The token is 62 zeros and FF, 64 digits for 32
  // bytes, and comes back in lower case. The row that deletes blob needs the one before it that
  // writes it, and the last row leaves the screen turned for the checks after the loop.
  const std::vector<Case> cases = {
      {"network cellular", "connection cellular\ninterface lo0 "},  // then the addresses it has now
      {"location 31.2304 121.4737", "location 31.230400 121.473700: the location service answers this fix\n"},
      {"location off", "location off: the location service answers nothing\n"},
      {"location fail", "location fail: the location service answers with a failure\n"},
      {"device set batteryLevel 0.5", "batteryLevel 0.5\n"},
      {"device set name \"Bo's iPad\"", "name \"Bo's iPad\"\n"},
      {"defaults write greeting \"hello world\"", "wrote \"greeting\": \"hello world\"\n"},
      {"defaults write blob -data 00ff", "wrote \"blob\": \"AP8=\"\n"},
      {"defaults delete blob", "deleted \"blob\"\n"},
      {"notifications token " + std::string(62, '0') + "FF", "token " + std::string(62, '0') + "ff handed to the app\n"},
      {"notifications fail \"no network\"", "registration error \"no network\" handed to the app; every registration "
                                           "fails with it until notifications token\n"},
      {"rotate landscape-left", "turned to landscape-left\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Compares just the start of the output, as long as the expected text, because the network row
    // goes on with addresses that are not fixed here.
    EXPECT_EQ(runCommand(c.line).substr(0, c.said.size()), c.said);
  }
  // rfind from position 0 can match only at the very start, so a result of 0 means "begins with".
  // In portrait the orientation line is gone and the screen line comes first.
  EXPECT_EQ(runCommand("screen").rfind("orientation landscape-left\nscreen ViewController\n", 0), 0u);
  runCommand("rotate portrait");
  EXPECT_EQ(runCommand("screen").rfind("screen ViewController\n", 0), 0u);
}

// Each command says what it did, or that it did nothing and why; a token the device would never
// hand out is refused with its reason.
TEST_F(CommandsOnScreenTest, CommandsSayWhatTheyDidOrWhyTheyDidNothing) {
  // Declared before the registrar whose method refers to it, so it is destroyed after the
  // registrar.
  std::vector<std::string> cardsAsked;
  // Takes the place of the push library's class: it notes the label asked for and returns an empty
  // value, which is why the first "inapp card home" row reports that no card came.
  const objc::ClassRegistrar pushLibrary = objc::ClassRegistrar::replacing(
      objc::Class("Notivo").classMethod("addCardMessageWithLabel:", [&](const objc::Arguments& a) -> objc::Value {
        cardsAsked.push_back(a.at(0).plist().get<std::string>());
        return {};
      }));
  // Answers the permission question before any row runs; the n2 row expects its alert to be kept
  // and its badge counted.
  usernotifications::NotificationState::update(*device_, [](usernotifications::NotificationState& state) {
    usernotifications::answerAuthorization(state, usernotifications::kAllKinds);
  });
  // Gives uninstall something to remove. The second uninstall row then finds no app.
  ASSERT_TRUE(foundation::createDirectory(device_->applicationsPath() / "Brenvik.app"));
  ui::Application& app = ui::Application::shared();
  // The application object is shared beyond this test, so its state is noted here and put back at
  // the end.
  const ui::ApplicationState found = app.applicationState();
  // The first notify row expects an active app.
  app.becomeActive();
  struct Case {
    std::string line;
    std::string answer;  // the output, or "failed: " and the error
  };
  const std::string alert = "{\"aps\": {\"alert\": \"hi\", \"badge\": 2}}";
  // The rows tell one story. n1 arrives while the app is active and is not kept; after
  // "background", n2 is kept with its badge; n3 has no "aps" and is handed over without being
  // kept. Repeating background, inapp card or uninstall has to answer that nothing was done.
  const std::vector<Case> cases = {
      {"preset set S.Flag true", "set preset \"S.Flag\": true\n"},
      {"preset unset S.Flag", "removed preset \"S.Flag\"\n"},
      {"defaults delete absent", "failed: no key \"absent\" in the defaults: nothing deleted"},
      {"notifications token abcd", "failed: the device hands out no token of 2 bytes: a device token has 32 bytes, 64 hex digits"},
      {"notify --id n1 " + alert, "notification n1: not kept as delivered (the app is active); handed to the active app\n"},
      {"foreground", "the app is not in the background: nothing changed\n"},
      {"background", "the app resigned active and entered the background\n"},
      {"background", "the app is in the background already: nothing changed\n"},
      {"notify --id n2 " + alert, "notification n2: kept as delivered \"hi\"; badge 2; handed to the app in the background\n"},
      {"notify --id n3 {\"d\": \"m3\"}", "notification n3: not kept as delivered (no \"aps\"); handed to the app in the background\n"},
      {"foreground", "the app entered the foreground and became active\n"},
      {"inapp card home", "asked the push library for the card of \"home\": no card came, and the push library logged "
                          "no failure\n"},
      {"inapp card home", "the card of \"home\" was asked for already in this launch, and the push library takes a label "
                          "once a launch: nothing asked\n"},
      {"uninstall", "removed the app, its sandbox, its app-group container, its blockers' Safari settings and its "
                    "notification state (delivered notifications, permission, token, registration error); the keychain "
                    "and named pasteboards stay\n"},
      {"uninstall", "the app is not installed: nothing removed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string answer;
    try {
      answer = runCommand(c.line);
    } catch (const CommandError& error) {
      // Folds errors into the same text as normal output, so one table can hold both kinds of
      // answer.
      answer = std::string("failed: ") + error.what();
    }
    EXPECT_EQ(answer, c.answer);
  }
  // One entry although the card was asked for twice: the second request was answered without
  // reaching the library.
  EXPECT_EQ(cardsAsked, std::vector<std::string>{"home"});
  // Undoes the change made for the rows. An app that was active at the start needs nothing here.
  if (found == ui::ApplicationState::inactive) app.resignActive();
  if (found == ui::ApplicationState::background) app.enterBackground();
}

TEST_F(CommandsOnScreenTest, DeviceFactsTheAppReadsAreSetByCommands) {
  runCommand("location 31.2304 121.4737");
  // Looks at the stored description and not at the command's reply, so it proves what the app
  // would read.
  EXPECT_EQ(device_->currentDescription().location, device::LocationSetting::fixAt(31.2304, 121.4737));
  runCommand("location fail");
  EXPECT_EQ(device_->currentDescription().location.state, device::LocationSetting::State::failure);
  runCommand("device set name \"Bo's iPad\"");
  runCommand("device set wifiSSID Office");
  EXPECT_EQ(device_->currentDescription().name, "Bo's iPad");
  EXPECT_EQ(device_->currentDescription().wifiSSID, "Office");
  EXPECT_THROW(runCommand("device set wifiBSSID 12:34"), CommandError);
  // JSON nested deeper than the reader takes is refused with its reason, never handed on.
  EXPECT_EQ(failure("device set name " + std::string(100'000, '[') + std::string(100'000, ']')),
            "the value for name is JSON nesting deeper than 512 levels");
  // The lone byte FF is not valid UTF-8 and appears in the message as EF BF BD, the replacement
  // character.
  EXPECT_EQ(failure("device set name ab\xff"),
            "'ab\xEF\xBF\xBD' is not a usable value for name (text that is not valid UTF-8)");
  // The refused values above left the earlier name in place.
  EXPECT_EQ(device_->currentDescription().name, "Bo's iPad");
}

TEST_F(CommandsOnScreenTest, TheNetworkVerbReachesTheRunningAppsReachabilityCallbacks) {
  std::shared_ptr<network::Reachability> reachability = network::Reachability::withHostName("brenvik.test");
  std::vector<network::ReachabilityFlags> heard;
  reachability->setCallback([&](network::ReachabilityFlags flags) { heard.push_back(flags); });
  ASSERT_TRUE(reachability->scheduleWithCurrentRunLoop());
  // Four commands but three expected callbacks: the second "network cellular" changes nothing and
  // is not reported. No connection gives flags of 0, cellular sets both bits, and Wi-Fi only the
  // reachable one.
  for (const char* line : {"network none", "network cellular", "network cellular", "network wifi"}) runCommand(line);
  // Runs the work queued on the device before the list is compared.
  device_->dispatch().runUntilIdle();
  EXPECT_EQ(heard, (std::vector<network::ReachabilityFlags>{
                       0, network::kReachabilityFlagReachable | network::kReachabilityFlagIsWWAN,
                       network::kReachabilityFlagReachable}));
}

// Measured on the device's own clock, so the test does not depend on how much real time passes.
TEST_F(CommandsOnScreenTest, WaitMovesTheDeviceClock) {
  const double before = device_->clock().secondsSince1970();
  runCommand("wait 2.5");
  EXPECT_DOUBLE_EQ(device_->clock().secondsSince1970() - before, 2.5);
}

}  // namespace
}  // namespace simulator
