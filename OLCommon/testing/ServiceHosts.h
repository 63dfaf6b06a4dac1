#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"

namespace olcommon::testing {

// The client library's service hosts as a bundle's Info.json names them: the two log hosts, the
// two stateless hosts and the log service's domain.
struct ServiceHosts {
  static constexpr const char* kLogPrimaryKey = "OLLogPrimaryHost";
  static constexpr const char* kLogSecondaryKey = "OLLogSecondaryHost";
  static constexpr const char* kStatelessPrimaryKey = "OLStatelessPrimaryHost";
  static constexpr const char* kStatelessSecondaryKey = "OLStatelessSecondaryHost";
  static constexpr const char* kLogDomainKey = "OLLogServiceDomain";

  std::string logPrimary;
  std::string logSecondary;
  std::string statelessPrimary;
  std::string statelessSecondary;
  std::string logDomain;

  // An error naming the first key that is missing or not text.
  static foundation::Result<ServiceHosts> fromBundle(const foundation::Bundle& bundle);
  // Those of the built application bundle. Throws std::runtime_error when they cannot be read.
  static ServiceHosts shipped();

  // The names a certificate for all of them must hold: the four hosts and every host of the domain.
  std::vector<std::string> certificateNames() const;
};

}  // namespace olcommon::testing
