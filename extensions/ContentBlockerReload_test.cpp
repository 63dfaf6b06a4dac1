// Safari's reload and state requests against the real content-blocker plug-ins.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "extensions/testing/InstalledApp.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/safari/SafariSettings.h"

namespace {

using foundation::Error;
using safari::SFSiftwellManager;
using safari::SFSiftwellState;

constexpr const char* kSiftwell = "com.Mirrowan.Brenvik.Siftwell";
// Two rules, which is where the expected count of 2 comes from. In the raw string the doubled
// backslash is JSON's escape, so the filter itself reads ads\.example\.com.
constexpr const char* kValidRules =
    R"([{"trigger":{"url-filter":"ads\\.example\\.com"},"action":{"type":"block"}},)"
    R"({"trigger":{"url-filter":".*","if-domain":["*example.org"]},"action":{"type":"css-display-none","selector":".ad"}}])";

// The tests compare whole errors, so domain, code and text must all match, down to the curly
// apostrophe. They expect code 1 for an extension that is not found and code 2 for a missing
// attachment.
Error sfError(long code) {
  return {"SFErrorDomain", code,
          "The operation couldn\u2019t be completed. (SFErrorDomain error " + std::to_string(code) + ".)"};
}

// Turns the manager's asynchronous calls into plain return values: each helper starts a request,
// runs the device's dispatch until idle and hands back what the completion delivered.
class ContentBlockerReloadTest : public extensions::testing::InstalledApp {
 protected:
  using InstalledApp::InstalledApp;

  // Reloads and returns the completion's error, checking that it ran off the main thread.
  std::optional<Error> reload(const std::string& bundleIdentifier) {
    // The outer optional tells whether the completion ran at all, the inner one whether it carried
    // an error.
    std::optional<std::optional<Error>> result;
    SFSiftwellManager::reloadSiftwell(bundleIdentifier, [&result](std::optional<Error> error) {
      EXPECT_FALSE(dispatch::isMainThread());
      // The completion runs on another thread, so the result is handed to the main queue and
      // written there. It refers to a local of this function, so it has to run before the return,
      // which the call below sees to.
      dispatch::Queue::main()->async([&result, error] { result = error; });
    });
    device_->dispatch().runUntilIdle();
    EXPECT_TRUE(result) << "no completion";
    // If no completion came, this returns the same value as a successful reload; the expectation
    // above is what makes the test fail then.
    return result.value_or(std::nullopt);
  }

  // What the state completion delivered; the tests expect exactly one of the two to be set.
  struct StateAnswer {
    std::optional<SFSiftwellState> state;
    std::optional<Error> error;
  };

  StateAnswer state(const std::string& bundleIdentifier) {
    std::optional<StateAnswer> answer;
    SFSiftwellManager::getStateOfSiftwell(
        bundleIdentifier, [&answer](std::optional<SFSiftwellState> state, std::optional<Error> error) {
          EXPECT_FALSE(dispatch::isMainThread());
          dispatch::Queue::main()->async([&answer, state, error] { answer = StateAnswer{state, error}; });
        });
    device_->dispatch().runUntilIdle();
    EXPECT_TRUE(answer) << "no completion";
    return answer.value_or(StateAnswer{});
  }

  // Reads the settings afresh on each call, so it also shows what survived a relaunch. An unlisted
  // identifier fails the test and yields an empty status.
  safari::ContentBlockerStatus status(const std::string& bundleIdentifier) const {
    std::optional<safari::ContentBlockerStatus> found = safari::SafariSettings(*device_).contentBlocker(bundleIdentifier);
    EXPECT_TRUE(found);
    return found.value_or(safari::ContentBlockerStatus{});
  }
};

TEST_F(ContentBlockerReloadTest, CompiledRuleCountStaysOnTheDevice) {
  writeRuleFile("quellaryExt.json", kValidRules);
  EXPECT_EQ(reload(kSiftwell), std::nullopt);

  // After a relaunch the count and rules must come from what the device stored, not from memory.
  device_.relaunch();
  safari::ContentBlockerStatus siftwell = status(kSiftwell);
  EXPECT_EQ(siftwell.ruleCount, 2u);
  EXPECT_FALSE(siftwell.lastError);
  EXPECT_EQ(safari::SafariSettings(*device_).loadedRules(kSiftwell), kValidRules);
  // Only the reloaded blocker changed.
  EXPECT_FALSE(status("com.Mirrowan.Brenvik.Nettlow").ruleCount);
}

TEST_F(ContentBlockerReloadTest, InvalidFileFailsAndKeepsTheRulesLoadedBefore) {
  writeRuleFile("quellaryExt.json", kValidRules);
  // Gives the failing reloads below something to preserve.
  ASSERT_EQ(reload(kSiftwell), std::nullopt);

  const struct {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"{\"trigger\":{}}", "Invalid input, the top level structure is not an array."},
      {"[{\"trigger\":", "Failed to parse the JSON String."},
      {R"([{"trigger":{"url-filter":"a"},"action":{"type":"hide"}}])", "Invalid action type."},
  };
  // The cases run one after another on the same device. Each must replace the last error with its
  // own, while the count of 2 and the rules still date from the valid load above.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    writeRuleFile("quellaryExt.json", c.bytes);
    const Error expected{"WKErrorDomain", 6, c.message};
    EXPECT_EQ(reload(kSiftwell), expected);
    device_.relaunch();
    safari::ContentBlockerStatus siftwell = status(kSiftwell);
    EXPECT_EQ(siftwell.ruleCount, 2u);
    EXPECT_EQ(siftwell.lastError, expected);
    EXPECT_EQ(safari::SafariSettings(*device_).loadedRules(kSiftwell), kValidRules);
  }
}

TEST_F(ContentBlockerReloadTest, MissingRuleFileIsNoAttachmentFound) {
  // No rule file was written for this blocker in this test, so its request handler has nothing to
  // attach. The failure is recorded as the last error, and the count stays unset rather than 0.
  EXPECT_EQ(reload("com.Mirrowan.Brenvik.Terravox"), sfError(2));
  EXPECT_EQ(status("com.Mirrowan.Brenvik.Terravox").lastError, sfError(2));
  EXPECT_FALSE(status("com.Mirrowan.Brenvik.Terravox").ruleCount);
}

TEST_F(ContentBlockerReloadTest, UnknownExtensionIsNotFound) {
  EXPECT_EQ(reload("com.Mirrowan.Brenvik.Unknown"), sfError(1));
  EXPECT_EQ(reload("com.Mirrowan.Brenvik.Pagewisp"), sfError(1));
  // The argument is matched as an identifier, so even a path leading to a plug-in finds nothing.
  EXPECT_EQ(reload("../../PlugIns/Siftwell.appex/Siftwell"), sfError(1));

  // A state request for such an identifier gives an error and no state, which differs from a
  // blocker that is switched off.
  StateAnswer answer = state("com.Mirrowan.Brenvik.Pagewisp");
  EXPECT_FALSE(answer.state);
  EXPECT_EQ(answer.error, sfError(1));
}

TEST_F(ContentBlockerReloadTest, StateFollowsSafariSettingsAcrossRelaunch) {
  std::vector<safari::ContentBlockerStatus> blockers = safari::SafariSettings(*device_).contentBlockers();
  ASSERT_EQ(blockers.size(), 6u);
  for (const safari::ContentBlockerStatus& blocker : blockers) {
    SCOPED_TRACE(blocker.bundleIdentifier);
    StateAnswer answer = state(blocker.bundleIdentifier);
    // Stops before the dereference below if the answer holds no state.
    ASSERT_TRUE(answer.state);
    EXPECT_FALSE(answer.state->isEnabled());
    EXPECT_FALSE(answer.error);
  }

  // Switching on one blocker must outlast the relaunch and leave another one off.
  ASSERT_TRUE(safari::SafariSettings(*device_).setEnabled(kSiftwell, true));
  device_.relaunch();
  EXPECT_TRUE(state(kSiftwell).state->isEnabled());
  EXPECT_FALSE(state("com.Mirrowan.Brenvik.Gardwick").state->isEnabled());

  // One blocker is already on at this point, so this covers both turning blockers on and keeping
  // one on.
  safari::SafariSettings(*device_).setAllEnabled(true);
  device_.relaunch();
  for (const safari::ContentBlockerStatus& blocker : safari::SafariSettings(*device_).contentBlockers()) {
    EXPECT_TRUE(state(blocker.bundleIdentifier).state->isEnabled()) << blocker.bundleIdentifier;
  }
}

// Runs the same helpers on an app installed without its app group container, the place shared with
// the extensions.
class ContentBlockerReloadWithoutContainerTest : public ContentBlockerReloadTest {
 protected:
  ContentBlockerReloadWithoutContainerTest() : ContentBlockerReloadTest(extensions::testing::withoutAppGroupContainer()) {}
};

TEST_F(ContentBlockerReloadWithoutContainerTest, ReloadIsNoAttachmentFound) {
  // Without a rules directory the request handler completes with an empty item, so the error is
  // the same as for a missing rule file.
  EXPECT_EQ(reload("com.Mirrowan.Brenvik.Gardwick"), sfError(2));
}

}  // namespace
