#include "OLAnalytics/Core/internal/CrashFacts.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class CrashFactsTest : public testing::AnalyticsTest {
 protected:
  static void pageActionLog(const std::string& name) {
    olcommon::OLWorkDispatch::sendEvent(name, kTypePageActionLog, MetrovaInternal::sharedInstance());
  }
  // Cuts each name at its first hyphen to drop the time, so the page names used in these tests
  // must hold no hyphen themselves.
  static std::vector<std::string> pageNames(const json& pages) {
    std::vector<std::string> names;
    for (const json& page : pages) {
      const std::string name = page["name"];
      names.push_back(name.substr(0, name.find('-')));
    }
    return names;
  }
  // The class method keeps a copy of each argument it gets. It captures the fixture and locks the
  // mutex, since it runs on whichever thread the code calls the module from.
  objc::ClassRegistrar installCrashModule() {
    return objc::ClassRegistrar::replacing(
        objc::Class("Crashorn").classMethod("setCrashUerInfo:", [this](const objc::Arguments& arguments) -> objc::Value {
          std::lock_guard lock(mutex_);
          crashModuleInfo_.push_back(arguments.at(0).plist());
          return {};
        }));
  }
  std::vector<json> crashModuleInfo() const {
    std::lock_guard lock(mutex_);
    return crashModuleInfo_;
  }

  mutable std::mutex mutex_;
  std::vector<json> crashModuleInfo_;
};

TEST_F(CrashFactsTest, TheCrashModuleGetsTheTenNewestPages) {
  // This page comes before the module is registered, so it must neither be kept now nor turn up in
  // the list later.
  pageActionLog("ignored");  // no crash module
  drain();
  EXPECT_THAT(engine()->cPages(), IsEmpty());

  objc::ClassRegistrar crashModule = installCrashModule();
  // Eleven pages for ten places: page0 is pushed out when page10 arrives.
  for (int i = 0; i < 11; ++i) pageActionLog("page" + std::to_string(i));
  pageActionLog("");
  drain();
  EXPECT_THAT(pageNames(engine()->cPages()), ElementsAre("page10", "page9", "page8", "page7", "page6", "page5",
                                                          "page4", "page3", "page2", "page1"));
  // The time must match exactly, which works only while the test's clock stands still between the
  // event and this line.
  EXPECT_EQ(engine()->cPages()[0]["name"], "page10-" + std::to_string(olcommon::OLUtils::UTCIntervalMS()));
  // One call for each of the eleven pages. The empty name adds none, and the module gets the whole
  // list each time, so the last call equals the list the engine holds.
  ASSERT_THAT(crashModuleInfo(), SizeIs(11));
  const json last = crashModuleInfo().back()["ol_action_log"];
  EXPECT_EQ(last["action_name"], "page_view");
  EXPECT_EQ(last["source"], 0);
  EXPECT_EQ(last["action_parameter"], engine()->cPages());
}

TEST_F(CrashFactsTest, ACrashTextNeedsSupportFactsAndEndsTheSession) {
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  // The id is taken while the session runs, since the rows are looked up by it after the crash has
  // ended the session.
  const std::string sid = engine()->sessionID();
  engine()->error("crash before facts");
  const auto refused = logManager_.linesWithFormat("analytics_init_error39");
  ASSERT_THAT(refused, SizeIs(1)) << "done when the call returns";
  EXPECT_TRUE(refused[0].onWorkQueue) << "crash texts were handled on the caller's thread";
  EXPECT_THAT(OLUaDB::sharedInstance().loadErTable(sid).value(), IsEmpty());

  // The base address is left out on purpose, so that the expected text shows "(null)" for a
  // missing fact.
  MetrovaInternal::setErrorSupportInfo({{"binary_uuid", "UUID-1"}, {"cpu_arch", "arm64"}, {"slide_address", "0x10"},
                                        {"image_name", "Brenvik"}});
  // If null replaced the facts, the next crash text would be refused and no error row would be
  // found below.
  MetrovaInternal::setErrorSupportInfo(nullptr);  // ignored
  std::atomic<int> callbacks = 0;
  engine()->setCbBlock([&] { ++callbacks; });
  // This event gives the session something to hold, so that the count of one event row at the end
  // shows that the crash stored it.
  Metrova::event("tap");
  // The text comes from a second thread, as a crash may strike on any thread, and the counter is
  // atomic because the callback need not run on the test's own.
  std::thread crashing([] { engine()->error("EXC_BAD_ACCESS"); });
  crashing.join();
  drain();

  const StoreRows errors = OLUaDB::sharedInstance().loadErTable(sid).value();
  ASSERT_THAT(errors, SizeIs(1));
  // The column holds JSON text, so it is parsed first; the crash text is the "context" inside it.
  const json row = json::parse(errors[0]["context"].get<std::string>());
  EXPECT_EQ(row["context"],
            "EXC_BAD_ACCESS\n\ndSYM UUID: UUID-1\nCPU Type: arm64\nSlide Address: 0x10\nBinary Image: Brenvik\n"
            "Base Address: (null)\n");
  EXPECT_EQ(row["error_source"], 1);
  EXPECT_TRUE(row["ts"].is_number_integer());
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(MetrovaSession::sharedInstance().appCrashed());
  EXPECT_EQ(MetrovaSession::sharedInstance().sessionStatus(), MetrovaSession::kPaused);
  EXPECT_THAT(OLUaDB::sharedInstance().loadSdTable(sid).value(), SizeIs(1)) << "the session was closed";
  EXPECT_EQ(OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kEventTable).value(), 1) << "what it held was stored";

  MetrovaApp::sharedInstance().setCrashReportEnabled(false);
  engine()->error("ignored");
  // The count is still one, the row from before, so the disabled switch kept the new text out.
  EXPECT_THAT(OLUaDB::sharedInstance().loadErTable(sid).value(), SizeIs(1));
}

}  // namespace
}  // namespace olanalytics
