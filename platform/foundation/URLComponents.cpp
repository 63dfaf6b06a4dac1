/*
 * Splits a URL text into its parts with libcurl's parser, then cuts the query into items itself.
 * parse prepares libcurl once, refuses empty text or text with a NUL, and reads each part through
 * one helper that turns a failed lookup into nothing. Query text stays percent-encoded, while the
 * path is decoded where libcurl allows it.
 */
#include "platform/foundation/URLComponents.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace foundation {
namespace {

struct URLDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using URLHandle = std::unique_ptr<CURLU, URLDeleter>;
using CurlText = std::unique_ptr<char, TextDeleter>;

// Any scheme, with or without an authority.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_NO_AUTHORITY;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  // libcurl allocates the text, so it is owned here before the copy, which may throw.
  CurlText text(raw);
  return std::string(text.get());
}

std::vector<URLComponents::QueryItem> itemsOf(std::string_view query) {
  std::vector<URLComponents::QueryItem> items;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view piece = query.substr(0, end);
    // Each pass drops one piece and its '&': "a=1&&b" gives "a=1", then an empty piece that is
    // skipped, then "b" without a value.
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      items.push_back({std::string(piece), std::nullopt});
    } else {
      items.push_back({std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
    }
  }
  return items;
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // The text goes on as a C string, which would end at an embedded NUL and hide what follows.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  URLHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), kParseFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  URLComponents components;
  components.scheme = part(url.get(), CURLUPART_SCHEME).value_or("");
  components.host = part(url.get(), CURLUPART_HOST).value_or("");
  std::optional<std::string> path = part(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
  // Decoding fails when an escape yields a control byte such as %01; the path is then kept as
  // written.
  components.path = path ? std::move(*path) : part(url.get(), CURLUPART_PATH).value_or("/");
  components.percentEncodedQuery = part(url.get(), CURLUPART_QUERY);
  if (components.percentEncodedQuery) components.percentEncodedQueryItems = itemsOf(*components.percentEncodedQuery);
  return components;
}

}  // namespace foundation
