#pragma once

#include <map>
#include <string>

namespace network {

inline constexpr double kDefaultTimeoutSeconds = 60;

enum class Method { get, post };

using Headers = std::map<std::string, std::string>;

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
  std::string body;
};

}  // namespace network
