/*
 * Posts each stateless envelope file to the target its path encodes and deletes it once a server
 * answers 200. main() runs postEveryFile, which reads a file and hands it to postDataWithFile;
 * that decodes the target and picks the hosts, and postDataToServer makes the single request. The
 * list of paths is the state they share: a path leaves it whatever the outcome, while the file on
 * disk is left in place after a failed post.
 */
#include "OLCommon/network/OLSLNetworkWork.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/network/ServiceHosts.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/foundation/Utf8.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

constexpr const char* kEndpointFoldersParent = "stateless";
constexpr const char* kNamedTargetFolder = "olstateless";

// Splits at each underscore and keeps empty pieces, so the result has at least one element and
// front() is valid even for an empty name. "b2xweA==_p==3.3.1&=2.1_1500_envelope.log" gives
// "b2xweA==", "p==3.3.1&=2.1", "1500" and "envelope.log".
std::vector<std::string> piecesOf(const std::string& name) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('_', start);
    pieces.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// The target path the file is meant for; nothing when it does not decode to UTF-8 text, or
// decodes to nothing.
std::optional<std::string> targetOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  // In "stateless/TARGET/PREFIX_MS_envelope.log" the grandparent folder is "stateless" and the
  // file's own folder is the target; in any other place the target is the first piece of the file
  // name.
  const std::string encoded = folder.parent_path().filename() == kEndpointFoldersParent
                                  ? folder.filename().string()
                                  : piecesOf(path.filename().string()).front();
  std::optional<std::string> target = OLUtils::decodeBase64(encoded);
  if (!target || target->empty() || *target == "(null)" || !foundation::isValidUtf8(*target)) return std::nullopt;
  return target;
}

// The host of an https URL, lower-cased; empty for anything else.
std::string httpsHostOf(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.compare(0, scheme.size(), scheme) != 0) return {};
  std::string host = url.substr(scheme.size(), url.find_first_of("/?#:", scheme.size()) - scheme.size());
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

// A URL of the log service itself: its domain or a host within it. A target that merely mentions
// the domain elsewhere is not one.
bool isLogServiceURL(const std::string& target, const std::string& domain) {
  if (domain.empty()) return false;
  const std::string host = httpsHostOf(target);
  // The dot in front of the domain matters: "eu.ostrel.brenvik.test" ends with
  // ".ostrel.brenvik.test" and matches, while "myostrel.brenvik.test" does not.
  return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
}

std::string joined(const std::string& base, const std::string& target) {
  return target.starts_with("/") ? base + target : base + "/" + target;
}

}  // namespace

OLSLNetworkWork::OLSLNetworkWork(std::vector<fs::path> envelopeFilePaths) : envelopeFilePaths_(std::move(envelopeFilePaths)) {}

StatelessUploadMaker OLSLNetworkWork::uploadMaker() {
  return [](std::vector<fs::path> files) -> std::function<void()> {
    // std::function needs a callable that can be copied, so the work sits behind a shared_ptr.
    // Copies of the closure then share one list of files instead of each posting its own.
    return [work = std::make_shared<OLSLNetworkWork>(std::move(files))] { work->main(); };
  };
}

// An exception ends the whole run, not just the current file; files not reached yet stay on disk.
void OLSLNetworkWork::main() {
  try {
    postEveryFile();
  } catch (const std::exception& error) {
    logLiteral(kLogComponentCommon, kLogFlagError, "Exception occurred: %@, %@", "stateless upload", error.what());
  }
}

void OLSLNetworkWork::postEveryFile() {
  // The loop ends only because each pass takes the front path off the list: here when the file is
  // unreadable or the post failed, and inside postDataWithFile when it returned true. A new way
  // out that forgets drop() would repeat the same file forever.
  while (!envelopeFilePaths_.empty()) {
    // A copy, since drop() erases the element from the vector while the path is still in use.
    const fs::path path = envelopeFilePaths_.front();
    std::optional<std::string> body = internal::readEnvelopeFile(path);
    if (!body) {
      drop(path);
      continue;
    }
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_slenvelope_debug2", path.filename().string());
    if (postDataWithFile(path, *body)) {
      logKeyed(kLogComponentCommon, kLogFlagDebug, "common_slenvelope_debug3");
    } else {
      logKeyed(kLogComponentCommon, kLogFlagError, "common_slenvelope_error7");
      drop(path);
    }
  }
}

// Erases all equal entries, so a path listed twice is handled once.
void OLSLNetworkWork::drop(const fs::path& path) { std::erase(envelopeFilePaths_, path); }

bool OLSLNetworkWork::postDataWithFile(const fs::path& path, const std::string& body) {
  const std::optional<std::string> target = targetOf(path);
  if (!target) {
    // Such a name will not decode on a later run either, so a kept file would come back with each
    // flush. Returning true makes the caller treat it as dealt with.
    OLFileUtility::removeFile(path);
    drop(path);
    return true;
  }
  const ServiceHosts hosts = ServiceHosts::ofMainBundle();
  if (target->find("https://") != std::string::npos && isLogServiceURL(*target, hosts.logDomain)) {
    return postDataToServer(*target, path, body);
  }
  const std::string domain = OLEnvelopeBuild::imprintProperty("sl_domain_p").value_or("");
  // A host from the imprint replaces both stateless hosts: if it fails, the primary and the
  // secondary are not tried in this run.
  if (internal::isPlainHostName(domain)) return postDataToServer(joined("https://" + domain, *target), path, body);
  // The secondary is asked only after the primary returned false, so a 200 from the primary ends
  // the matter.
  return postDataToServer(joined("https://" + hosts.statelessPrimary, *target), path, body) ||
         postDataToServer(joined("https://" + hosts.statelessSecondary, *target), path, body);
}

bool OLSLNetworkWork::postDataToServer(const std::string& url, const fs::path& path, const std::string& body) {
  const std::vector<std::string> pieces = piecesOf(path.filename().string());
  const bool current = path.parent_path().filename() == kNamedTargetFolder && pieces.size() > 1;
  // In the "olstateless" folder the second piece is cut at "==", so "p==3.3.1&=2.1" gives "p";
  // without "==" the piece is used whole. In the older layout the first piece is passed on uncut.
  const std::string prefix = current ? pieces[1].substr(0, pieces[1].find("==")) : pieces.front();
  internal::PostOutcome outcome = internal::postEnvelope(url, prefix, body);
  // Without an answer the status is 0 and takes the failure path, so the code below can rely on
  // the answer being there.
  const long status = outcome.answer ? outcome.answer.value().statusCode : 0;
  if (status != 200) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_slenvelope_error9", status);
    return false;
  }
  const foundation::UserDefaults::Batch bookkeeping = OLConfigureCache::batchedWrites();
  if (OLBuildPayload::sharedInstance().verifySLResponseData(outcome.answer.value().body)) {
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_slenvelope_debug4");
  } else {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error9", "fail");
  }
  OLFileUtility::removeFile(path);
  drop(path);
  return true;
}

}  // namespace olcommon
