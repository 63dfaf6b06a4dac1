/*
 * Uploads waiting envelope files by POST and records the times and results of those posts. main
 * drives postEveryFile, which reads a file and hands its bytes to postDataWithFile; that tries the
 * file's endpoints in turn until postDataToServer answers true. They share the list of paths:
 * postDataToServer erases a delivered path, and the loop in postEveryFile relies on that to move
 * on. setupRequest builds the headers from the file-name prefix with the text helpers at the top.
 */
#include "OLCommon/network/OLNetworkWork.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/network/ServiceHosts.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/device/Device.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

constexpr const char* kThriftContentType = "application/thrift";
constexpr const char* kSessionStartPostKey = "olSBLastPostInterval";

// The file name up to its first "_".
std::string prefixOf(const fs::path& path) {
  const std::string name = path.filename().string();
  // A name without "_" is its own prefix, since substr then takes it whole.
  return name.substr(0, name.find('_'));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement is not itself searched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// "ut/" and the kind letters: a==7.2.5&=2.1 gives ut/a2.1, z==7.2.5&&2.1 gives ut/z.
std::string contentTypeFor(const std::string& prefix) {
  std::string type = "ut/";
  if (prefix.empty()) {
    logLiteral(kLogComponentCommon, kLogFlagWarning, "WARNING, file's name no be format:%@", prefix);
    return type;
  }
  const std::string kinds = prefix.substr(0, prefix.find("&&"));
  // Each piece between "&=" gives what stands before its "==", or the whole piece when it has
  // none. So a==7.2.5&=2.1 splits into "a==7.2.5" and "2.1", which add "a" and "2.1"; what follows
  // "&&" was cut off before.
  for (std::size_t start = 0;;) {
    const std::size_t end = kinds.find("&=", start);
    const std::string piece = kinds.substr(start, end == std::string::npos ? std::string::npos : end - start);
    type += piece.substr(0, piece.find("=="));
    if (end == std::string::npos) return type;
    start = end + 2;
  }
}

// a==7.2.5&=2.1 gives "a/7.2.5 2.1".
std::string prefixText(std::string prefix) {
  replaceAll(prefix, "==", "/");
  replaceAll(prefix, "&=", " ");
  replaceAll(prefix, "&&", " ");
  return prefix;
}

// "olExperimentDOM" is stored and says NO.
bool secondaryFirst() {
  const std::optional<nlohmann::json> group = OLConfigureCache::objectWithKey(internal::kExperimentDOMKey);
  if (!group) return false;
  if (group->is_boolean()) return !group->get<bool>();
  // A stored 0 counts as NO too; a value that is neither boolean nor number leaves the primary
  // host first.
  return group->is_number() && group->get<double>() == 0;
}

// The imprint's host when it is a plain host name (one stored before hosts were checked may not be).
std::string endpoint(const std::string& imprintKey, const std::string& defaultHost, const char* path) {
  const std::string host = OLEnvelopeBuild::imprintProperty(imprintKey).value_or("");
  return "https://" + (internal::isPlainHostName(host) ? host : defaultHost) + path;
}

void storeNow(const char* key) {
  OLConfigureCache::setObject(LibraryContext::current().device().clock().secondsSince1970(), key);
}

}  // namespace

OLNetworkWork::OLNetworkWork(std::vector<fs::path> envelopeFilePaths, std::weak_ptr<OLEnvelopeBuild> builder)
    : envelopeFilePaths_(std::move(envelopeFilePaths)), builder_(std::move(builder)) {}

void OLNetworkWork::main() {
  // Clears the flag from a destructor, so that it happens on a normal end and on an exception
  // alike. The builder is held weakly and may be gone by then.
  struct EndOfJob {
    const std::weak_ptr<OLEnvelopeBuild>& builder;
    ~EndOfJob() {
      if (std::shared_ptr<OLEnvelopeBuild> alive = builder.lock()) alive->setJobRunning(false);
    }
  };
  bool askForMore = false;
  {
    EndOfJob end{builder_};
    // Read before the run, because the run empties the list; a job that started with no files must
    // not ask for more.
    const bool hadPaths = !envelopeFilePaths_.empty();
    try {
      askForMore = postEveryFile() && hadPaths;
    } catch (const std::exception& error) {
      logLiteral(kLogComponentCommon, kLogFlagError, "Exception occurred: %@, %@", "upload", error.what());
    }
  }
  // Sent after the inner scope has closed, so jobRunning is already cleared when the components
  // are asked to report.
  if (askForMore) OLWorkDispatch::sendEvent(nlohmann::json{{kIdleFromKey, kIdleFromNetwork}}, kEventIdleEnvelope, nullptr);
}

bool OLNetworkWork::postEveryFile() {
  std::reverse(envelopeFilePaths_.begin(), envelopeFilePaths_.end());
  // Set when a file could not be read but still exists. The run then answers false although it
  // reached the end of the list, and main sends no idle event; a file that has vanished does not
  // count.
  bool leftUnread = false;
  while (!envelopeFilePaths_.empty()) {
    // A copy, not a reference: the erase calls here and in postDataToServer shift the list's
    // elements while the path is still in use.
    const fs::path path = envelopeFilePaths_.front();
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug5", path.filename().string());
    std::optional<std::string> body = internal::readEnvelopeFile(path);
    if (!body) {
      // Gone since it was listed, or not a file that can be read: passed over, never posted.
      leftUnread = leftUnread || OLFileUtility::isExistAtPath(path);
      std::erase(envelopeFilePaths_, path);
      continue;
    }
    if (!postDataWithFile(path, *body)) {
      logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error7", path.filename().string());
      // The path stays in the list and the file on disk; the files behind it are not tried in this
      // run.
      return false;
    }
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug6");
  }
  return !leftUnread;
}

std::vector<std::string> OLNetworkWork::endpointsFor(const fs::path& path) {
  const ServiceHosts hosts = ServiceHosts::ofMainBundle();
  // Looks at the whole file name, not just the prefix, and returns before the experiment's swap,
  // which therefore touches only the "/unify_logs" pair.
  if (path.filename().string().find("z==") != std::string::npos) {
    return {endpoint("oversea_domain_p", hosts.logPrimary, "/zcfg"), endpoint("oversea_domain_s", hosts.logSecondary, "/zcfg")};
  }
  std::vector<std::string> urls = {endpoint("domain_p", hosts.logPrimary, "/unify_logs"),
                                   endpoint("domain_s", hosts.logSecondary, "/unify_logs")};
  if (secondaryFirst()) std::swap(urls[0], urls[1]);
  return urls;
}

bool OLNetworkWork::postDataWithFile(const fs::path& path, const std::string& body) {
  for (const std::string& url : endpointsFor(path)) {
    if (postDataToServer(url, path, body)) return true;
  }
  return false;
}

bool OLNetworkWork::postDataToServer(const std::string& url, const fs::path& path, const std::string& body) {
  internal::PostOutcome outcome = internal::postEnvelope(url, prefixOf(path), body);
  // Begun only after the post has returned, so the batch does not span the wait for the network;
  // it lives until the function ends and covers the writes below.
  const foundation::UserDefaults::Batch bookkeeping = OLConfigureCache::batchedWrites();
  // Session start must be asked first: a prefix with "ta" also holds "a" and would otherwise be
  // stamped as plain analytics. The time is stored whatever the outcome of the post.
  if (isAnalyticsSessionBeginBusiness(path)) {
    storeNow(kSessionStartPostKey);
  } else if (isAnalyticsBusiness(path)) {
    storeNow(internal::kLastPostIntervalKey);
  }

  bool delivered = false;
  // Counts as failed unless the answer is verified. A 200 Thrift answer that fails verification
  // thus raises the failure counter, yet the file is removed and the method answers true.
  const char* counter = internal::kFailedRequestsKey;
  // The body and content type are judged before the status, so an HTML page sent with status 500
  // ends in the silent branch and only a Thrift answer gets its status logged. The type must match
  // exactly; one with a charset appended does not.
  if (!outcome.answer) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error10", outcome.answer.error().localizedDescription);
  } else if (const network::Response& response = outcome.answer.value();
             response.body.empty() || network::headerValue(response.headers, "Content-Type") != kThriftContentType) {
    // Not the service's answer: the file stays.
  } else if (response.statusCode != 200) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error9", response.statusCode);
  } else {
    const bool verified = OLBuildPayload::sharedInstance().verifyResponseData(response.body);
    logKeyed(kLogComponentCommon, verified ? kLogFlagDebug : kLogFlagError,
             verified ? "common_envelope_debug7" : "common_envelope_error8");
    if (verified) counter = internal::kSuccessfulRequestsKey;
    OLFileUtility::removeFile(path);
    std::erase(envelopeFilePaths_, path);
    // Sent from within the delivery that empties the list, so during a run it precedes the
    // clearing of jobRunning in main.
    if (envelopeFilePaths_.empty()) OLWorkDispatch::sendEvent({}, kEventCacheReplay, nullptr);
    delivered = true;
  }
  OLConfigureCache::incCounterForKey(counter);
  // Without a positive duration the value stored earlier stays.
  if (outcome.spentMS > 0) OLConfigureCache::setObject(outcome.spentMS, internal::kLastRequestSpentKey);
  return delivered;
}

network::Request OLNetworkWork::setupRequest(const std::string& url, const std::string& prefix) {
  network::Request request;
  request.url = url;
  // The prefix a==7.2.5&=2.1 makes X-Ostrel-Sdk start with "a/7.2.5 2.1/iOS/". The slash separates
  // the fields, so the app's display name is URL-encoded before it goes in. The app key is sent as
  // its MD5 digest.
  request.headers = {
      {"Msg-Type", "envelope/json"},
      {"Content-Type", contentTypeFor(prefix)},
      {"X-Ostrel-Sdk", prefixText(prefix) + "/iOS/" + OLUtils::urlEncode(OLUtils::appDisplayNameString()) + "/" +
                           OLUtils::deviceModelString() + "/" + OLUtils::osVersionString() + " " +
                           OLUtils::md5(OLUtils::appkey())},
      {"X-Ostrel-UTC", std::to_string(OLUtils::UTCIntervalMS())},
  };
  // The network layer keeps no cache, so every request reaches the server.
  request.timeout = internal::uploadTimeout();
  return request;
}

// Searches the prefix alone, so an "a" behind the first "_" of the name does not count.
bool OLNetworkWork::isAnalyticsBusiness(const fs::path& path) { return prefixOf(path).find('a') != std::string::npos; }

bool OLNetworkWork::isAnalyticsSessionBeginBusiness(const fs::path& path) {
  return prefixOf(path).find("ta") != std::string::npos;
}

}  // namespace olcommon
