/*
 * Tests the path from Application through the object runtime to a C++ delegate, and the direct
 * path taken when the runtime class does not answer. PushDelegate and the methods put in front of
 * it by interpose write to one shared log, so the order of its lines shows which route a callback
 * took. A class has to be registered before interpose looks it up or a delegate asks for its
 * runtime object. The last test sends messages by hand to check which arguments are refused.
 */
#include "platform/ui/ApplicationDelegateClass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/objc/Registry.h"
#include "platform/objc/Runtime.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using Log = std::vector<std::string>;

class PushDelegate : public ApplicationDelegate {
 public:
  PushDelegate(std::string runtimeClassName, std::shared_ptr<Log> log)
      : ApplicationDelegate(std::move(runtimeClassName)), log_(std::move(log)) {}
  void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<uint8_t>& token) override {
    log_->push_back("delegate token " + std::to_string(token.size()));
  }
  void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& error) override {
    log_->push_back("delegate failed " + error);
  }
  // Overrides only the plain variant. Application calls through the base class, whose completion
  // variant ends up here and then reports noData, so both routes write the same payload line.
  void didReceiveRemoteNotification(Application&, const nlohmann::json& userInfo) override {
    log_->push_back("delegate payload " + userInfo.dump());
  }

 private:
  std::shared_ptr<Log> log_;
};

// Puts a replacement in front of the class's own method, as the push library does: the original
// moves to "seen_" + selector, and the replacement logs and calls it.
void interpose(const std::string& className, std::string_view selector, const std::shared_ptr<Log>& log) {
  const std::shared_ptr<const objc::Class> cls = objc::lookUpClass(className);
  const objc::Method original = objc::class_getInstanceMethod(cls, selector);
  const std::string moved = "seen_" + std::string(selector);
  // The original has to be stored under its new name before the selector is replaced, or the
  // replacement would have nothing to call. A failed assertion leaves only this helper, not the
  // test that called it.
  ASSERT_TRUE(objc::class_addMethod(cls, moved, objc::method_getImplementation(original),
                                    objc::method_getTypeEncoding(original)));
  objc::class_replaceMethod(cls, selector,
                            objc::imp_implementationWithBlock(
                                [log, selector = std::string(selector), moved](objc::Object& self, const objc::Arguments& a) {
                                  log->push_back("runtime " + selector);
                                  // Sent to the same receiver, so the original method still finds
                                  // the delegate bound to it. Performing the unmoved selector here
                                  // would call the replacement again without end.
                                  return self.perform(moved, a);
                                }),
                            objc::method_getTypeEncoding(original));
}

class ApplicationDelegateClassTest : public testing::ScreenTest {
 protected:
  const std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

TEST_F(ApplicationDelegateClassTest, TheCallbacksTheClassAnswersGoThroughTheRuntimeAndTheRestAreCalledDirectly) {
  const std::string token = "runtime " + std::string(kDidRegisterForRemoteNotificationsSelector);
  const std::string failure = "runtime " + std::string(kDidFailToRegisterForRemoteNotificationsSelector);
  const std::string plain = "runtime " + std::string(kDidReceiveRemoteNotificationSelector);
  const std::string fetch = "runtime " + std::string(kDidReceiveRemoteNotificationWithCompletionSelector);
  // One delegate setup with the log it should produce. A "runtime" line directly before a
  // "delegate" line means the callback went through the class; a "delegate" line alone means a
  // direct call. In the first case the class answers both receive selectors, and only the fetch
  // one is logged: its method reaches the plain variant as a C++ member, not as a message.
  struct Case {
    std::string className;  // empty: the delegate has no runtime class
    bool registered;
    std::vector<std::string_view> selectors;
    Log expected;
  };
  const Case cases[] = {
      {"TestTokenAndBothReceives", true,
       {kDidRegisterForRemoteNotificationsSelector, kDidReceiveRemoteNotificationSelector,
        kDidReceiveRemoteNotificationWithCompletionSelector},
       {token, "delegate token 3", "delegate failed boom", fetch, "delegate payload {\"k\":1}"}},
      {"TestEveryCallbackButFetch", true,
       {kDidRegisterForRemoteNotificationsSelector, kDidFailToRegisterForRemoteNotificationsSelector,
        kDidReceiveRemoteNotificationSelector},
       {token, "delegate token 3", failure, "delegate failed boom", plain, "delegate payload {\"k\":1}"}},
      {"TestNoCallbacks", true, {}, {"delegate token 3", "delegate failed boom", "delegate payload {\"k\":1}"}},
      {"TestUnregisteredDelegate", false, {}, {"delegate token 3", "delegate failed boom", "delegate payload {\"k\":1}"}},
      {"", false, {}, {"delegate token 3", "delegate failed boom", "delegate payload {\"k\":1}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    log_->clear();
    // Optional because two cases run without a registered class: one names a class the runtime
    // does not know, the other has no name.
    std::optional<objc::ClassRegistrar> registrar;
    if (c.registered) registrar.emplace(applicationDelegateClass(c.className, c.selectors));
    // Looks the class up by name, so it has to follow the registration. It runs before the launch,
    // so the replacements are in place for the first callback.
    for (std::string_view selector : c.selectors) interpose(c.className, selector, log_);

    Application& app = Application::shared();
    app.launch(std::make_shared<PushDelegate>(c.className, log_));
    app.deliverDeviceToken({1, 2, 3});
    app.failToRegisterForRemoteNotifications("boom");
    std::optional<BackgroundFetchResult> result;
    app.deliverRemoteNotification({{"k", 1}}, [&](BackgroundFetchResult r) { result = r; });
    EXPECT_THAT(*log_, ElementsAreArray(c.expected));
    // Holds on every route, since PushDelegate never calls a completion itself: the noData comes
    // from the base class's default or from the application.
    EXPECT_EQ(result, BackgroundFetchResult::noData);
    // The application is shared between cases, so the delegate is dropped before this case's
    // registrar goes out of scope.
    app.launch(nullptr);
  }
}

// The class starts without callbacks and gains one after the launch, so the test fails if the
// answered selectors are settled at launch. The added method does not call the delegate, hence no
// "delegate failed offline" line.
TEST_F(ApplicationDelegateClassTest, AMethodAddedToTheClassIsCalledFromThenOn) {
  objc::ClassRegistrar registrar(applicationDelegateClass("TestLateFailure", {}));
  Application& app = Application::shared();
  app.launch(std::make_shared<PushDelegate>("TestLateFailure", log_));
  ASSERT_TRUE(objc::class_addMethod(
      objc::lookUpClass("TestLateFailure"), kDidFailToRegisterForRemoteNotificationsSelector,
      objc::imp_implementationWithBlock([log = log_](objc::Object&, const objc::Arguments& a) -> objc::Value {
        log->push_back("added " + a.at(1).text().value_or("?"));
        return {};
      }),
      "v@:@@"));
  app.failToRegisterForRemoteNotifications("offline");
  EXPECT_THAT(*log_, ElementsAre("added offline"));
}

TEST_F(ApplicationDelegateClassTest, ArgumentsOfTheWrongKindRunNothing) {
  objc::ClassRegistrar registrar(applicationDelegateClass(
      "TestStrictDelegate", {kDidRegisterForRemoteNotificationsSelector, kDidReceiveRemoteNotificationSelector,
                             kDidReceiveRemoteNotificationWithCompletionSelector}));
  auto delegate = std::make_shared<PushDelegate>("TestStrictDelegate", log_);
  std::shared_ptr<objc::Object> object = delegate->runtimeObject();
  ASSERT_TRUE(object);
  std::vector<std::string> results;
  const objc::Value completion =
      fetchCompletionBlock([&](BackgroundFetchResult r) { results.push_back(std::to_string(static_cast<int>(r))); });

  ::testing::internal::CaptureStderr();
  // Text where data is expected: dataBytes gives nothing and the member is not called. The null
  // application does no harm, as the methods do not read it.
  object->perform(kDidRegisterForRemoteNotificationsSelector, {nullptr, "0102"});
  object->perform(kDidReceiveRemoteNotificationSelector, {nullptr, nlohmann::json::array({1})});
  // The payload is fine but 5 is no block. The runtime refuses it from the "@?" in the type string
  // before the method runs; the method itself would take it as a missing handler and still deliver
  // the payload.
  object->perform(kDidReceiveRemoteNotificationWithCompletionSelector, {nullptr, nlohmann::json::object(), 5});
  (*completion.block())({7});
  (*completion.block())({});
  // An instance of the class that stands for no delegate.
  objc::lookUpClass("TestStrictDelegate")->makeInstance()->perform(kDidRegisterForRemoteNotificationsSelector,
                                                                   {nullptr, objc::Value::data("x")});
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The delegate's own log, not the captured error output in the local variable: no member ran for
  // any of the messages above.
  EXPECT_THAT(*log_, ElementsAre());
  EXPECT_THAT(results, ElementsAre());
  EXPECT_THAT(log, HasSubstr("needs the token as data"));
  EXPECT_THAT(log, HasSubstr("needs the payload as a dictionary"));
  EXPECT_THAT(log, HasSubstr("argument 3 is \"@?\", given an integer"));
  EXPECT_THAT(log, HasSubstr("a fetch completion handler needs 0, 1 or 2"));
  EXPECT_THAT(log, HasSubstr("which stands for no app delegate"));

  (*completion.block())({2});
  // The refused calls with 7 and with no argument leave the block usable: 2 is in range, becomes
  // failed, and is recorded as "2".
  EXPECT_THAT(results, ElementsAre("2"));
  // The selector is not one of the four, so the throw comes while the class is still being built
  // and nothing is registered under the reused name.
  EXPECT_THROW(applicationDelegateClass("TestStrictDelegate", {"application:openURL:"}), std::invalid_argument);
}

}  // namespace
}  // namespace ui
