/*
 * Exercises the settings cache through its static readers and writers and through the shared
 * instance that follows the network and the application's activity. A recording component joins
 * the library in the fixture, and its journal shows when the cache asks for idle work. Changes are
 * announced through the device's notification centre or connection, and drain() comes before the
 * checks that depend on queued work. Static values are written and read back directly, with
 * relaunch() between them where they must survive the process.
 */
#include "OLCommon/OLConfigureCache.h"

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/CallJournal.h"
#include "OLCommon/testing/LibraryTest.h"
#include "OLCommon/testing/RecordingComponent.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OLConfigureCacheTest : public testing::LibraryTest {
 protected:
  // The component is set to join before the event carries it in, and the drain finishes that work
  // before a test body starts, so the requests counted later come from the test itself.
  OLConfigureCacheTest() {
    useBuilder();
    component_->joins = true;
    OLWorkDispatch::sendEvent({}, 256, component_);
    drain();
  }
  void post(const char* name) { device_->notificationCenter().post(name); }
  // Filters the journal by the start of the call's text, so other calls to the component do not
  // disturb the counts.
  std::vector<std::string> idleRequests() { return journal_->callsStartingWith("component shoudleSetupReportData"); }

  // Declared before component_ because members are initialised in declaration order and the
  // component takes this journal.
  const std::shared_ptr<testing::CallJournal> journal_ = std::make_shared<testing::CallJournal>();
  const std::shared_ptr<testing::RecordingComponent> component_ =
      std::make_shared<testing::RecordingComponent>("component", journal_);
  OLConfigureCache& cache_ = OLConfigureCache::sharedInstance();
};

TEST_F(OLConfigureCacheTest, CountersTreatAMissingOrForeignValueAsAbsent) {
  // With nothing stored the counter starts at 1: the call returns 1 and leaves 2, which the next
  // call returns.
  EXPECT_EQ(OLConfigureCache::counterThenIncWithKey("olSerialNum"), 1);
  EXPECT_EQ(OLConfigureCache::objectWithKey("olSerialNum"), 2);
  EXPECT_EQ(OLConfigureCache::counterThenIncWithKey("olSerialNum"), 2);

  // The text is no integer, so the count restarts from 0: one increment gives 1, and adding 5
  // gives 6.
  OLConfigureCache::setObject("junk", "olFailedRequests");
  OLConfigureCache::incCounterForKey("olFailedRequests");
  EXPECT_EQ(OLConfigureCache::objectWithKey("olFailedRequests"), 1);
  OLConfigureCache::accumulateCount(5, "olFailedRequests");
  EXPECT_EQ(OLConfigureCache::objectWithKey("olFailedRequests"), 6);
  OLConfigureCache::resetCounterWithKey("olFailedRequests");
  EXPECT_EQ(OLConfigureCache::objectWithKey("olFailedRequests"), 0);

  // At the largest value the counter still returns that value, and the addition after it must
  // saturate instead of overflowing.
  OLConfigureCache::setObject(std::numeric_limits<std::int64_t>::max(), "olSerialNum");
  EXPECT_EQ(OLConfigureCache::counterThenIncWithKey("olSerialNum"), std::numeric_limits<std::int64_t>::max());
}

TEST_F(OLConfigureCacheTest, WritersIgnoreNilValuesAndEmptyKeys) {
  OLConfigureCache::setObject(nullptr, "key");
  OLConfigureCache::setObject("value", "");
  EXPECT_FALSE(OLConfigureCache::objectWithKey("key"));
  // A stored number is not turned into text: textWithKey finds 7 and answers nothing.
  OLConfigureCache::setObject(7, "key");
  EXPECT_FALSE(OLConfigureCache::textWithKey("key"));
  OLConfigureCache::removeObjectForKey("key");
  EXPECT_FALSE(OLConfigureCache::objectWithKey("key"));

  OLConfigureCache::memoryCacheObject({{"data", "fix"}}, "amaploc");
  // The null write must leave the earlier object in place, and the last check shows that the
  // memory layer never reached the persistent one.
  OLConfigureCache::memoryCacheObject(nullptr, "amaploc");
  EXPECT_EQ(OLConfigureCache::memoryCacheObjectWithKey("amaploc"), (nlohmann::json{{"data", "fix"}}));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("amaploc"));
}

TEST_F(OLConfigureCacheTest, KeychainValuesOutliveTheProcessAndJunkReadsAsNothing) {
  OLConfigureCache::keyChainSave("device-value", "olDBKey", "ol_keychain_item");
  OLConfigureCache::setSaveObject({{"saved", 1}}, "ol_archived");
  // Stands for a new process, so the values read below can only come from the keychain.
  relaunch();
  EXPECT_EQ(OLConfigureCache::keyChainLoad("olDBKey", "ol_keychain_item"), "device-value");
  // The item exists, but its record has no such key.
  EXPECT_FALSE(OLConfigureCache::keyChainLoad("other", "ol_keychain_item"));
  EXPECT_EQ(OLConfigureCache::objectForKey("ol_archived"), (nlohmann::json{{"saved", 1}}));
  OLConfigureCache::keyChainSave("replaced", "olDBKey", "ol_keychain_item");
  EXPECT_EQ(OLConfigureCache::keyChainLoad("olDBKey", "ol_keychain_item"), "replaced");

  security::Keychain keychain(*device_);
  security::KeychainMatch item = keychain.copyMatching({"ol_keychain_item", "ol_keychain_item"});
  // Two saves under one name must leave one item, which shows that the second replaced the first.
  ASSERT_EQ(item.items.size(), 1u);
  EXPECT_EQ(item.items[0].accessibility, security::Accessibility::afterFirstUnlock);

  // Each value fails at a different step of keyChainLoad: "%%%" is no Base64, "not json" decodes
  // but does not parse, and "[1]" parses to an array, not an object. The last one gives its length
  // because the zero byte would otherwise end the string.
  for (const std::string& junk : {std::string("%%%"), OLUtils::encodeBase64("not json"), OLUtils::encodeBase64("[1]"),
                                  std::string("\x00\xff", 2)}) {
    // The previous round's item has to go before the next is added under the same name.
    keychain.deleteItems({"junk", "junk"});
    keychain.add({"junk", "junk", security::Accessibility::afterFirstUnlock, junk});
    EXPECT_FALSE(OLConfigureCache::keyChainLoad("olDBKey", "junk"));
    EXPECT_FALSE(OLConfigureCache::objectForKey("junk"));
  }
  // An empty string is not saved, so the item never comes into being.
  OLConfigureCache::keyChainSave("", "olDBKey", "empty");
  EXPECT_FALSE(OLConfigureCache::keyChainLoad("olDBKey", "empty"));
}

TEST_F(OLConfigureCacheTest, OnlyAReachableNetworkAsksForIdleWork) {
  std::vector<std::int32_t> announced;
  device_->notificationCenter().addObserver(kOLReachabilityChangedNotificationFromOLCommon,
                                            [&](const foundation::Notification& n) {
                                              // The notification carries the status as a shared
                                              // 32-bit integer, so the cast must name exactly that
                                              // type.
                                              announced.push_back(*std::static_pointer_cast<std::int32_t>(n.object));
                                            });
  // Status 0 is still stored and announced, but must not cause an idle request.
  cache_.updateReachability(0);
  drain();
  EXPECT_EQ(cache_.eNetStatus(), 0);
  EXPECT_THAT(idleRequests(), IsEmpty());

  cache_.updateReachability(2);
  drain();
  EXPECT_EQ(cache_.eNetStatus(), 2);
  EXPECT_THAT(idleRequests(), ElementsAre(R"(component shoudleSetupReportDataWithContext: {"olIdleFrom":"olReachability"})"));
  // Both changes were announced in order, although only the second asked for idle work.
  EXPECT_THAT(announced, ElementsAre(0, 2));
}

TEST_F(OLConfigureCacheTest, ResigningActiveKeepsOneBackgroundTaskUntilActiveAgainOrExpired) {
  ui::Application& application = ui::Application::shared();
  // The application object is shared, so the test compares with the count it found instead of
  // assuming zero.
  const std::size_t tasksBefore = application.backgroundTaskCount();
  post(ui::UIApplicationWillResignActiveNotification);
  // The second notification must not begin another task; the count rises by one in total.
  post(ui::UIApplicationWillResignActiveNotification);
  EXPECT_NE(cache_.backgroundTaskIdentifier(), ui::UIBackgroundTaskInvalid);
  EXPECT_EQ(application.backgroundTaskCount(), tasksBefore + 1);

  // Without a connection, becoming active still ends the background task but asks for no idle
  // work.
  device_->setConnection(device::ConnectionKind::none);
  post(ui::UIApplicationDidBecomeActiveNotification);
  drain();
  EXPECT_EQ(cache_.backgroundTaskIdentifier(), ui::UIBackgroundTaskInvalid);
  EXPECT_EQ(application.backgroundTaskCount(), tasksBefore);
  EXPECT_THAT(idleRequests(), IsEmpty());

  device_->setConnection(device::ConnectionKind::wifi);
  // Draining between the two steps lets the request caused by the new connection arrive before the
  // one caused by activation, which fixes the order expected below.
  drain();
  post(ui::UIApplicationDidBecomeActiveNotification);
  drain();
  EXPECT_THAT(idleRequests(), ElementsAre(R"(component shoudleSetupReportDataWithContext: {"olIdleFrom":"olReachability"})",
                                          R"(component shoudleSetupReportDataWithContext: {"olIdleFrom":"olAppActivate"})"));

  post(ui::UIApplicationWillResignActiveNotification);
  // Runs one second past the allowance without a return to the foreground, so only the expiry can
  // have ended the task.
  device_->dispatch().runFor(ui::BackgroundTasks::kAllowanceSeconds + 1);
  EXPECT_EQ(cache_.backgroundTaskIdentifier(), ui::UIBackgroundTaskInvalid);
  EXPECT_EQ(application.backgroundTaskCount(), tasksBefore);
}

TEST_F(OLConfigureCacheTest, WaitingStatelessEnvelopesGoToOneUploadOperation) {
  std::vector<std::vector<std::filesystem::path>> uploads;
  const auto waiting = OLFileUtility::generateEnvelopeNamePrefixWithPathURL("s==", 7, "/v1/register");
  ASSERT_TRUE(OLFileUtility::saveData("envelope", waiting));
  // With no upload maker set, the flush only logs and leaves the envelope where it is for the next
  // flush.
  cache_.flushStatelessFile();
  EXPECT_EQ(logManager_.linesWithFormat("No stateless upload; %d files wait.").size(), 1u);

  library_->setStatelessUploadMaker([&](std::vector<std::filesystem::path> files) {
    // The list is captured by copy because the operation runs later, when the maker's parameter is
    // gone.
    return [&uploads, files] { uploads.push_back(files); };
  });
  cache_.flushStatelessFile();
  drain();
  // One operation received one file, the envelope that the first flush left waiting.
  EXPECT_THAT(uploads, ElementsAre(ElementsAre(waiting)));
  EXPECT_EQ(cache_.slnetworkerQueue().maxConcurrentOperationCount(), 1);
}

}  // namespace
}  // namespace olcommon
