#include "platform/Hollin/Request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/dispatch/Queue.h"

namespace hollin {
namespace {

constexpr long kMaxRedirects = 5;
constexpr size_t kMaxBodyBytes = 64 << 20;
constexpr double kDefaultTimeoutSeconds = 60;

struct Outcome {
  std::optional<std::string> data;
  bool success = false;
  std::optional<HTTPResponse> response;
  std::optional<std::string> error;
};

Outcome failure(std::string error) {
  Outcome outcome;
  outcome.error = std::move(error);
  return outcome;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isHttpAddress(std::string_view url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

std::string escaped(CURL* curl, const std::string& text) {
  char* raw = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  std::string result = raw != nullptr ? raw : "";
  curl_free(raw);
  return result;
}

std::string formEncoded(CURL* curl, const RequestParameters& parameters) {
  std::string encoded;
  for (const auto& [name, value] : parameters) {
    if (!encoded.empty()) encoded += '&';
    encoded += escaped(curl, name) + '=' + escaped(curl, value);
  }
  return encoded;
}

std::string withQuery(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  size_t fragment = url.find('#');
  std::string base = url.substr(0, fragment);
  base += base.find('?') == std::string::npos ? '?' : '&';
  base += query;
  if (fragment != std::string::npos) base += url.substr(fragment);
  return base;
}

struct BodySink {
  std::string body;
  bool overflowed = false;
};

size_t collectBody(char* bytes, size_t size, size_t count, void* context) {
  auto* sink = static_cast<BodySink*>(context);
  size_t length = size * count;
  if (sink->body.size() + length > kMaxBodyBytes) {
    sink->overflowed = true;
    return 0;
  }
  sink->body.append(bytes, length);
  return length;
}

long timeoutMilliseconds(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = kDefaultTimeoutSeconds;
  return std::max(1L, std::lround(std::min(seconds, 86400.0) * 1000));
}

Outcome perform(const std::string& url, RequestMethod method, const RequestParameters& parameters,
                const RequestHeaders& headers, double timeout) {
  if (!isHttpAddress(url) || hasLineBreakOrNul(url)) return failure("unsupported URL");
  initializeCurlOnce();
  EasyHandle curl(curl_easy_init());
  if (!curl) return failure("cannot start a request");

  HeaderList headerList;
  for (const auto& [name, value] : headers) {
    if (name.empty() || name.find(':') != std::string::npos || hasLineBreakOrNul(name) || hasLineBreakOrNul(value)) {
      return failure("invalid header field");
    }
    curl_slist* extended = curl_slist_append(headerList.get(), (name + ": " + value).c_str());
    if (extended == nullptr) return failure("cannot start a request");
    headerList.release();
    headerList.reset(extended);
  }

  CURL* handle = curl.get();
  std::string encoded = formEncoded(handle, parameters);
  std::string target = method == RequestMethod::get ? withQuery(url, encoded) : url;
  BodySink sink;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMilliseconds(timeout));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  if (headerList) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  if (method == RequestMethod::post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(encoded.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, encoded.c_str());
  }

  CURLcode code = curl_easy_perform(handle);
  if (sink.overflowed) return failure("response too large");
  if (code != CURLE_OK) return failure(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));

  HTTPResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.statusCode);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  response.url = effectiveUrl != nullptr ? effectiveUrl : target;

  Outcome outcome;
  outcome.success = response.statusCode >= 200 && response.statusCode < 300;
  if (!outcome.success) outcome.error = "HTTP status " + std::to_string(response.statusCode);
  outcome.data = std::move(sink.body);
  outcome.response = std::move(response);
  return outcome;
}

}  // namespace

void request(const std::string& url, RequestMethod method, const RequestParameters& parameters,
             const RequestHeaders& headers, double timeout, ResponseHandler responseHandler) {
  dispatch::Queue::global()->async(
      [url, method, parameters, headers, timeout, handler = std::move(responseHandler)] {
        Outcome outcome = perform(url, method, parameters, headers, timeout);
        if (handler) handler(outcome.data, outcome.success, outcome.response, outcome.error);
      });
}

}  // namespace hollin
