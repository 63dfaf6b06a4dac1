// Prints the size of the envelope that a full analytics body makes (the JSON just under the
// 2,097,152 bytes the builder takes), beside the largest envelope the library keeps (204,800
// bytes; a larger one fails with 114). The body holds the app's own events as the store keeps
// them, a session of 40 clicks with their pages at a time, each click a second or more after the
// last; it is deflated as the app's envelopes are (the app leaves encryption off).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Brenvik/Util/ListKeys.h"
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/device/testing/TemporaryDevice.h"

namespace {

constexpr std::int64_t kFullBody = 2'090'000;  // bytes of JSON, under the builder's budget
constexpr int kClicksPerSession = 40;
constexpr const char* kEvents[] = {"homePageClickEvent", "settingPageClickEvent", "specialLangPageClickEvent",
                                   "otherClickEvent"};
constexpr const char* kPages[] = {"首页", "设置页", "过滤器", "地域拦截规则"};

// A fixed sequence of numbers, the same each run.
std::uint32_t nextNumber(std::uint32_t& state) {
  state = state * 1103515245 + 12345;
  return state >> 8;
}

// Rows of one session as "ua.db" gives them back.
void addSession(olanalytics::StoreRows& events, olanalytics::StoreRows& sessions, std::uint32_t& state,
                std::int64_t& ts) {
  const std::string sid = olcommon::OLUtils::md5(std::to_string(nextNumber(state)));
  const std::int64_t start = ts;
  nlohmann::json pages = nlohmann::json::array();
  for (int i = 0; i < kClicksPerSession; ++i) {
    ts += 1000 + nextNumber(state) % 20000;
    const std::string id = kEvents[nextNumber(state) % std::size(kEvents)];
    const std::size_t key = nextNumber(state) % (brenvik::kFeatureListKeys.size() + brenvik::kLanguageListKeys.size());
    const std::string label(key < brenvik::kFeatureListKeys.size()
                                ? brenvik::kFeatureListKeys[key]
                                : brenvik::kLanguageListKeys[key - brenvik::kFeatureListKeys.size()]);
    const nlohmann::json event = {{"id", id}, {id, label}, {"ts", ts}, {"pn", "Brenvik"}, {"ds", 0}};
    events.push_back({{"sessionId", sid}, {"context", event.dump()}, {"type", "ekv"}});
    if (i % 8 == 0) pages.push_back({{"page_name", kPages[nextNumber(state) % std::size(kPages)]},
                                     {"duration", 2000 + nextNumber(state) % 60000}, {"type", 1}, {"ts", ts}});
  }
  sessions.push_back({{"sessionId", sid}, {"page", pages.dump()}, {"autopage", ""}, {"location", ""},
                      {"start_time", std::to_string(start)}, {"end_time", std::to_string(ts + 3000)}, {"pp", ""},
                      {"rt", R"({"is_state":0})"}, {"sp", ""}});
}

}  // namespace

int main() {
  device::testing::TemporaryDevice device;
  auto library = std::make_shared<olcommon::LibraryContext>(olcommon::LibraryEnvironment{device.shared(), nullptr});
  olcommon::LibraryContext::install(library);
  olcommon::OLConfigureCache::setObject("5e9c0b27d4f81a3c6b70e2d9", "appkey");
  olcommon::OLConfigureCache::sharedInstance().setENetStatus(0);  // the envelope stays to be measured

  olanalytics::StoreRows events;
  olanalytics::StoreRows sessions;
  std::uint32_t state = 7;
  std::int64_t ts = 1797140202889;
  nlohmann::json body;
  std::int64_t length = 0;
  for (int added = 0; length < kFullBody; ++added) {
    addSession(events, sessions, state, ts);
    // Measured every twentieth session until the body is near full, then after each.
    if (length < kFullBody - 100000 && added % 20 != 0) continue;
    body = olanalytics::OLComPackage::packageWithErrors({}, events, sessions, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, {});
    length = static_cast<std::int64_t>(olcommon::OLUtils::JSONFragment(body)->size());
  }
  const nlohmann::json result = olcommon::OLEnvelopeBuild::sharedInstance().buildEnvelopeWithHeader(
      body["header"], body["content"], std::nullopt, olcommon::kAnalyticsEnvelopeType, olcommon::kLibraryVersion);
  if (result.contains("exception")) {
    std::printf("a full body of %lld bytes of JSON (%zu events): the envelope failed with %s\n",
                static_cast<long long>(length), events.size(), result["exception"].dump().c_str());
    return 0;
  }
  std::uintmax_t envelope = 0;
  for (const std::filesystem::path& file : olcommon::OLFileUtility::envelopeFiles()) envelope = std::filesystem::file_size(file);
  std::printf("a full body of %lld bytes of JSON (%zu events in %zu sessions)   baseline %zu bytes (the largest "
              "envelope kept)   envelope %ju bytes   %4.2f of the baseline\n",
              static_cast<long long>(length), events.size(), sessions.size(), olcommon::OLEnvelopeBuild::kMaxEnvelopeBytes,
              envelope, static_cast<double>(envelope) / static_cast<double>(olcommon::OLEnvelopeBuild::kMaxEnvelopeBytes));
  return 0;
}
