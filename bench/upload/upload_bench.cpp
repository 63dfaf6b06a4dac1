// Prints, beside a baseline measured in the same run: 500 small envelope files posted by
// OLNetworkWork to the loopback collector, against bare libcurl POSTs of the same files to the
// same server with the same TLS set-up (a fresh handle per request, the device's trusted roots,
// peer and host verified, the four upload header fields). OLNetworkWork is timed twice: against a
// collector that closes every connection after its answer, so that each post opens one as the
// baseline's do, and against one that keeps connections open, which a run then reuses.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/network/OLNetworkWork.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/network/NetworkSettings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Ten rounds of fifty files make the 500 posts of each variant. A round yields one ratio per
// variant, so each median is taken over ten values.
constexpr int kRounds = 10;
constexpr int kFilesPerRound = 50;

// Takes the values by copy, so the caller's vector keeps its round order. With ten values the
// index is 10 / 2 = 5, the sixth smallest: the upper of the two middle ones, not their mean. The
// vector must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Wall time, so waiting for the server's answer counts as much as the work done here.
double seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// std::exit runs no destructors of main's locals, so the device and the collectors are not torn
// down on this path. No figures are printed after a failure.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "upload_bench: %s\n", what.c_str());
  std::exit(1);
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Returning the full size tells libcurl that the bytes were taken; a smaller number would abort
// the transfer. Without a callback libcurl would write the answers to standard output, in among
// the results.
size_t ignoreBytes(char*, size_t size, size_t count, void*) { return size * count; }

// One POST of the file's bytes, as plainly as libcurl makes it.
void barePost(const fs::path& file, const std::string& url, const std::string& endpoint, const std::string& rootPEM) {
  // The read falls within the measured time, since main times the whole call.
  const std::optional<std::string> body = foundation::readFile(file);
  if (!body) fail("cannot read " + file.string());
  // libcurl keeps its connection cache in the handle, so a handle per call forces a new connection
  // and TLS handshake for each post.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  // The empty host and port before the endpoint match every request, so "host:port" becomes
  // "::host:port". Only the connection is redirected: the URL's host name is still the one used
  // for TLS and the certificate check.
  std::unique_ptr<curl_slist, ListDeleter> connectTo(curl_slist_append(nullptr, ("::" + endpoint).c_str()));
  curl_slist* headers = nullptr;
  for (const char* line : {"Msg-Type: envelope/json", "Content-Type: ut/a3.2.0",
                           "X-Ostrel-Sdk: a/7.2.5 3.2.0/iOS/Brenvik/iPhone16,2/17.4 0CC175B9C0F1B6A831C399E269772661",
                           "X-Ostrel-UTC: 1717171717000"}) {
    headers = curl_slist_append(headers, line);
  }
  // Takes ownership only once the list is complete, because each append returns the head to use
  // from then on. The list has to outlive the transfer, as libcurl does not copy it.
  std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Limits the whole transfer to 60 seconds; a post that takes longer makes curl_easy_perform fail
  // and ends the bench.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 60000L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Clears the default certificate file and directory that libcurl may have been built with, so
  // that the roots passed below are the ones that decide.
  curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  // With NOCOPY libcurl reads straight from rootPEM, which must stay unchanged until the transfer
  // is over.
  curl_blob roots{const_cast<char*>(rootPEM.data()), rootPEM.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // The explicit size keeps libcurl from measuring the body with strlen, which would stop at a
  // zero byte.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  // The pointer is not copied either, so body must live until curl_easy_perform returns.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ignoreBytes);
  long status = 0;
  // CURLE_OK means only that an HTTP answer arrived. An answer of 500 would pass here too, hence
  // the separate status check.
  if (curl_easy_perform(handle) != CURLE_OK) fail("bare POST failed");
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) fail("bare POST answered " + std::to_string(status));
}

// Small activated envelopes, written by the library's own builder.
std::vector<fs::path> writeEnvelopes(int count) {
  olcommon::OLEnvelopeBuild& builder = olcommon::OLEnvelopeBuild::sharedInstance();
  for (int i = 0; i < count; ++i) {
    // The loop index goes into the event, so the envelopes of one batch differ in content.
    const nlohmann::json result = builder.buildEnvelopeWithHeader(
        {{"app_version", "3.2.0"}}, {{"events", {{{"id", "tap"}, {"n", i}}}}}, std::nullopt, "a", "7.2.5");
    if (result.contains("exception")) fail("build");
  }
  std::vector<fs::path> files = olcommon::OLFileUtility::envelopeFiles();
  // The listing covers the whole envelope directory, so it has to be empty before each batch: one
  // file left from an earlier batch would make 51 and stop the bench.
  if (files.size() != static_cast<size_t>(count)) fail("envelope files missing");
  olcommon::OLFileUtility::sortFileWithCreatedTime(files);
  return files;
}

}  // namespace

int main() {
  // libcurl's global set-up is not guaranteed to be thread-safe in every build, so it comes before
  // everything else in main.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  device::testing::TemporaryDevice device;
  foundation::Bundle::setMain(olcommon::testing::shippedBundlePath());
  auto library = std::make_shared<olcommon::LibraryContext>(olcommon::LibraryEnvironment{device.shared(), nullptr});
  olcommon::LibraryContext::install(library);
  olcommon::OLConfigureCache::setObject("5e5ec5bf9061e23ebb97e37f", "appkey");
  olcommon::OLConfigureCache::setObject("YES", "olZeroKey");
  olcommon::OLConfigureCache::sharedInstance().setENetStatus(0);  // the builder starts no upload of its own
  olcommon::testing::Collector closing;
  olcommon::testing::Collector keeping;
  keeping.keepConnections();
  keeping.serveOnDevice(*device);
  closing.serveOnDevice(*device);  // routed here; both trusted
  const std::string url = "https://" + olcommon::testing::ServiceHosts::shipped().logPrimary + "/unify_logs";
  // Read after both collectors are being served, so that the roots include what the device came to
  // trust for them.
  const std::string rootsPEM = network::NetworkSettings(*device).trustedRootsPEM();
  olcommon::OLEnvelopeBuild& builder = olcommon::OLEnvelopeBuild::sharedInstance();
  auto upload = [&](olcommon::testing::Collector& collector) {
    // Written before the clock starts, so building the envelopes is not part of the measured time.
    std::vector<fs::path> files = writeEnvelopes(kFilesPerRound);
    // The two variants share one device, so the route for all hosts is set anew before each run.
    // The baseline does not depend on it, as barePost is given its endpoint directly.
    if (!network::NetworkSettings(*device).setRoute("*", collector.endpoint())) fail("route");
    const double spent = seconds([&] {
      builder.setJobRunning(true);
      // main() is called directly, so the measured time ends when it returns.
      olcommon::OLNetworkWork(files, builder.weak_from_this()).main();
    });
    // Leftover files would mean that the run had not dealt with all fifty, and its time could not
    // be compared with the baseline.
    if (!olcommon::OLFileUtility::envelopeFiles().empty()) fail("OLNetworkWork left files");
    // Work still queued on the device is drained after the clock has stopped, so it neither counts
    // here nor spills into the next measurement.
    device->dispatch().runUntilIdle();
    return spent;
  };

  std::vector<double> freshRatios, reusedRatios;
  double baselineTotal = 0, freshTotal = 0, reusedTotal = 0;
  // Each round measures all three variants close together, so a slow spell of the machine tends to
  // affect both sides of a ratio.
  for (int round = 0; round < kRounds; ++round) {
    std::vector<fs::path> files = writeEnvelopes(kFilesPerRound);
    const double baseline = seconds([&] {
      for (const fs::path& file : files) barePost(file, url, closing.endpoint(), rootsPEM);
    });
    // barePost only reads the files. Left in place, they would be counted with the next batch,
    // making 100 instead of 50.
    for (const fs::path& file : files) fs::remove(file);
    const double fresh = upload(closing);
    const double reused = upload(keeping);
    // Below 1 means faster than bare libcurl: 0.25 s against a baseline of 0.20 s gives 1.25.
    freshRatios.push_back(fresh / baseline);
    reusedRatios.push_back(reused / baseline);
    baselineTotal += baseline;
    freshTotal += fresh;
    reusedTotal += reused;
  }
  // Posts per second come from the summed times, 500 posts in 2.5 s being 200, while the printed
  // ratios are medians over the rounds. One slow round therefore shifts the rates more than the
  // ratios, and the two need not agree exactly.
  const double count = kRounds * kFilesPerRound;
  std::printf("%d envelopes of ~300 bytes, bare libcurl (fresh handle and connection per post) %6.0f posts/s\n",
              kRounds * kFilesPerRound, count / baselineTotal);
  std::printf("  OLNetworkWork, a new connection per post   %6.0f posts/s   %5.2fx baseline (median of %d rounds; goal <= 1.3)\n",
              count / freshTotal, median(freshRatios), kRounds);
  std::printf("  OLNetworkWork, the run's connection reused %6.0f posts/s   %5.2fx baseline (median of %d rounds; goal <= 1.0)\n",
              count / reusedTotal, median(reusedRatios), kRounds);
  curl_global_cleanup();
  return 0;
}
