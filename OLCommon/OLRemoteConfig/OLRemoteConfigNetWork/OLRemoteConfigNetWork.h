#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace dispatch {
class Queue;
}

namespace olcommon {

inline constexpr const char* kRemoteConfigErrorDomain = "OLRemoteConfigErrorDomain";

enum class OLRemoteConfigRequestStatus : long {
  received = 1,  // a 2xx answer with a body: the result is that body as JSON, when it is JSON
  failed = 2,    // no usable answer, or nothing sent for a body JSON cannot hold (kRemoteConfigErrorDomain,
                 // code 2): the error says why
  refused = 3,   // nothing was sent: kRemoteConfigErrorDomain, code 3
};

// A request's outcome: status, result (received only) and error (failed and refused only).
using OLRemoteConfigCompletion = std::function<void(OLRemoteConfigRequestStatus status,
                                                    std::optional<nlohmann::json> result,
                                                    std::optional<foundation::Error> error)>;

// The remote configuration's two requests: the configuration fetch ("/v1/fetch" on the host under
// ServiceHosts::kRemoteConfigFetchKey) and the A/B exposure log ("/ablog" on the host under
// ServiceHosts::kRemoteConfigABLogKey), each a key of Info.json.
// Each is one JSON POST over HTTPS, sent once on the global queue; the operations return at once.
// A handler is called exactly once, on the library's request callback queue (callbackQueue), but
// for a refusal, which it hears at once on the caller's thread. Any thread.
class OLRemoteConfigNetWork {
 public:
  // Made on first use.
  static OLRemoteConfigNetWork& shareInstance();

  OLRemoteConfigNetWork();
  OLRemoteConfigNetWork(const OLRemoteConfigNetWork&) = delete;
  OLRemoteConfigNetWork& operator=(const OLRemoteConfigNetWork&) = delete;

  // Whether a fetch may be posted: the configuration host is a plain host name.
  bool checkValidPost() const;
  // The serial queue that hears the answers.
  const std::shared_ptr<dispatch::Queue>& callbackQueue() const { return callbackQueue_; }

  // Refreshes the shared parameter record and fetches with its parameters.
  static void fetchWithCompletionHandler(OLRemoteConfigCompletion handler);
  static void fetchWithParam(const nlohmann::json& param, OLRemoteConfigCompletion handler);
  // Posts the reports as one array; refused when the A/B log host is not a plain host name.
  static void reportWithParam(const nlohmann::json& reports, OLRemoteConfigCompletion handler);

 private:
  void post(const std::string& host, const char* path, const nlohmann::json& body,
            OLRemoteConfigCompletion handler) const;

  const std::shared_ptr<dispatch::Queue> callbackQueue_;
};

}  // namespace olcommon
