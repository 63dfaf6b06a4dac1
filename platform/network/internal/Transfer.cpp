/*
 * Carries out one HTTP or HTTPS exchange on a reusable libcurl handle and turns the outcome into
 * an answer or a URL error. transfer() builds the header and connect-to lists, points the handle
 * at buffers on its own stack, and blocks in curl_easy_perform while collectBody and collectHeader
 * fill them. Afterwards it checks the size limit first, then libcurl's code, and only then reads
 * the status and the redirect.
 */
#include "platform/network/internal/Transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/URLComponents.h"
#include "platform/network/URLError.h"
#include "platform/network/URLLoading.h"

namespace network::internal {
namespace {

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's global setup has to come before the first easy handle; the once_flag keeps it to one
// run even when several threads make handles.
void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool append(List& list, const std::string& line) {
  curl_slist* extended = curl_slist_append(list.get(), line.c_str());
  if (extended == nullptr) return false;
  // The append returns the list's head, usually the pointer already held, so ownership is given up
  // first: reset() would otherwise free the list it is about to hold.
  static_cast<void>(list.release());
  list.reset(extended);
  return true;
}

struct BodySink {
  std::string body;
  bool overflowed = false;
};

// A piece is taken whole or not at all: with 10 bytes of room left, a piece of 10 is kept and one
// of 11 sets the flag. Returning less than was offered makes libcurl abort, and the flag tells
// transfer() why.
size_t collectBody(char* bytes, size_t size, size_t count, void* context) {
  auto* sink = static_cast<BodySink*>(context);
  const size_t length = size * count;
  if (sink->body.size() + length > kMaxAnswerBodyBytes) {
    sink->overflowed = true;
    return 0;
  }
  sink->body.append(bytes, length);
  return length;
}

// Header lines of the answer; a status line starts a new answer, so interim ones are dropped.
size_t collectHeader(char* bytes, size_t size, size_t count, void* context) {
  auto* headers = static_cast<Headers*>(context);
  const size_t length = size * count;
  std::string_view line(bytes, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    headers->clear();
    return length;
  }
  const size_t colon = line.find(':');
  // Blank lines and lines without a name are skipped but still report their full length, since a
  // shorter count would end the transfer.
  if (colon == std::string_view::npos || colon == 0) return length;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  headers->emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return length;
}

// "Name: value"; an empty value is sent as "Name;", since libcurl takes "Name:" as removing the
// field.
std::string headerLine(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ": " + value;
}

URLErrorCode codeFor(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
    case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
    case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
    // This code covers both an untrusted chain and a wrong host name, so transfer() adds
    // certificateProblem()'s wording to tell them apart.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR: return kURLErrorSecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return kURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
    default: return kURLErrorUnknown;
  }
}

// Why the server's certificate was refused, from libcurl's message: every message of its host-name
// check names the "target host name"; the others concern the chain.
std::string certificateProblem(const std::string& detail) {
  return detail.find("host name") != std::string::npos ? "the certificate was made for another host"
                                                        : "the certificate is not signed by a root the device trusts";
}

}  // namespace

foundation::Result<Target> parseTarget(const std::string& url) {
  const std::optional<foundation::URLComponents> parsed = foundation::URLComponents::parse(url);
  if (!parsed) return urlError(kURLErrorBadURL, "not a URL: " + url);
  const std::string scheme = lowerCased(parsed->scheme);
  if (scheme != "http" && scheme != "https") {
    return urlError(kURLErrorUnsupportedURL, "only http and https are loaded: " + url);
  }
  if (parsed->host.empty()) return urlError(kURLErrorBadURL, "no host in " + url);
  return Target{scheme, lowerCased(parsed->host)};
}

TransferHandle::TransferHandle() {
  initializeCurlOnce();
  curl_ = curl_easy_init();
}

TransferHandle::~TransferHandle() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

foundation::Result<HopAnswer> transfer(const Hop& hop, TransferHandle& transferHandle) {
  CURL* handle = static_cast<CURL*>(transferHandle.curl());
  List headers;
  List connectTo;
  if (handle == nullptr || !append(connectTo, "::" + hop.endpoint.text())) {
    return urlError(kURLErrorUnknown, "cannot start a request");
  }
  for (const auto& [name, value] : hop.headers) {
    if (!append(headers, headerLine(name, value))) return urlError(kURLErrorUnknown, "cannot start a request");
  }

  BodySink sink;
  Headers answerHeaders;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The handle keeps no option of this transfer, none pointing into this frame; its open
  // connections stay for the next one.
  struct Reset {
    CURL* handle;
    // Runs on every return below, while the lists, the sink, the headers and the error buffer
    // still exist, because they are declared earlier.
    ~Reset() { curl_easy_reset(handle); }
  } reset{handle};
  curl_easy_setopt(handle, CURLOPT_URL, hop.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // libcurl takes 0 as no time limit, so time already used up becomes 1 ms: -20 gives 1, and 1500
  // stays 1500.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, hop.timeLeft.count())));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answerHeaders);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Clears the default CA file and directory, so that they add no roots to the hop's own.
  curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  // With NOCOPY libcurl reads the PEM text in place, so the hop's string must stay unchanged until
  // the transfer ends.
  curl_blob roots{const_cast<char*>(hop.trustedRoots.data()), hop.trustedRoots.size(), CURL_BLOB_NOCOPY};
  if (!hop.trustedRoots.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots);
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  if (hop.method == Method::post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // With the size given, a body holding NUL bytes is sent whole. POSTFIELDS keeps only the
    // pointer, so hop.body has to outlive the perform call.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, hop.body.c_str());
  }

  const CURLcode code = curl_easy_perform(handle);
  // Comes before the general check, because the abort from collectBody also yields an error code,
  // which codeFor() would turn into kURLErrorUnknown.
  if (sink.overflowed) return urlError(kURLErrorDataLengthExceedsMaximum, "more than 64 MiB in the answer");
  if (code != CURLE_OK) {
    std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    if (codeFor(code) == kURLErrorServerCertificateUntrusted) detail = certificateProblem(detail) + " (" + detail + ")";
    return urlError(codeFor(code), std::move(detail));
  }

  HopAnswer answer;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.statusCode);
  char* redirect = nullptr;
  curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect);
  // The string belongs to the handle, so it is copied before the reset.
  if (redirect != nullptr) answer.redirectURL = redirect;
  answer.headers = std::move(answerHeaders);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace network::internal
