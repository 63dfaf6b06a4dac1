#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace network {

inline constexpr double kDefaultTimeoutSeconds = 60;

enum class Method { get, post };

// Header fields in the order they are sent or arrive, with their names as written.
using Headers = std::vector<std::pair<std::string, std::string>>;

// The value of the first field named `name`, in any case; nothing when there is none.
std::optional<std::string> headerValue(const Headers& headers, std::string_view name);

// One HTTP(S) request.
struct Request {
  std::string url;  // http or https
  Method method = Method::get;
  Headers headers;
  std::string body;  // sent with POST
  // For the whole exchange, redirects included; a value that is not a positive number means
  // kDefaultTimeoutSeconds.
  double timeout = kDefaultTimeoutSeconds;
};

// A server's answer, of any status.
struct Response {
  long statusCode = 0;
  std::string url;  // where the answer came from, after redirects
  Headers headers;  // of that answer
  std::string body;
};

}  // namespace network
