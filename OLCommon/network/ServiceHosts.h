#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace foundation {
class Bundle;
}

namespace olcommon {

// The client library's service hosts as the bundle's Info.json names them: the two log hosts, the
// two stateless hosts, the log service's domain, the remote configuration's fetch and A/B log
// hosts, the push service's host, and the deep-link service's match host and the domain that marks
// its links.
struct ServiceHosts {
  static constexpr const char* kLogPrimaryKey = "OLLogPrimaryHost";
  static constexpr const char* kLogSecondaryKey = "OLLogSecondaryHost";
  static constexpr const char* kStatelessPrimaryKey = "OLStatelessPrimaryHost";
  static constexpr const char* kStatelessSecondaryKey = "OLStatelessSecondaryHost";
  static constexpr const char* kLogDomainKey = "OLLogServiceDomain";
  static constexpr const char* kRemoteConfigFetchKey = "OLRemoteConfigFetchHost";
  static constexpr const char* kRemoteConfigABLogKey = "OLRemoteConfigABLogHost";
  static constexpr const char* kDeepLinkMatchKey = "OLDeepLinkMatchHost";
  static constexpr const char* kDeepLinkDomainKey = "OLDeepLinkDomain";
  static constexpr const char* kPushKey = "NotivoServiceHost";

  std::string logPrimary;
  std::string logSecondary;
  std::string statelessPrimary;
  std::string statelessSecondary;
  std::string logDomain;
  std::string remoteConfigFetch;
  std::string remoteConfigABLog;
  std::string deepLinkMatch;
  std::string deepLinkDomain;
  std::string push;

  // An error naming the first key that is missing or not text.
  static foundation::Result<ServiceHosts> fromBundle(const foundation::Bundle& bundle);
  // Those of the application's bundle; empty names where it has none (the requests then fail).
  static ServiceHosts ofMainBundle();
};

}  // namespace olcommon
