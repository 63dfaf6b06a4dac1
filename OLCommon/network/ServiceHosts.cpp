/*
 * Fills a ServiceHosts from a bundle's information dictionary. Both readers go through eachField,
 * which pairs each key with its field: fromBundle insists on a non-empty text for each key and
 * otherwise returns an error, while ofMainBundle takes whatever text it gets.
 */
#include "OLCommon/network/ServiceHosts.h"

#include <utility>

#include "OLCommon/internal/MainBundle.h"
#include "platform/foundation/Bundle.h"

namespace olcommon {
namespace {

// A host added to the struct needs a line here, or both readers leave it empty. The order also
// decides which missing key fromBundle reports.
template <typename Visit>
void eachField(ServiceHosts& hosts, Visit visit) {
  visit(ServiceHosts::kLogPrimaryKey, hosts.logPrimary);
  visit(ServiceHosts::kLogSecondaryKey, hosts.logSecondary);
  visit(ServiceHosts::kStatelessPrimaryKey, hosts.statelessPrimary);
  visit(ServiceHosts::kStatelessSecondaryKey, hosts.statelessSecondary);
  visit(ServiceHosts::kLogDomainKey, hosts.logDomain);
  visit(ServiceHosts::kRemoteConfigFetchKey, hosts.remoteConfigFetch);
  visit(ServiceHosts::kRemoteConfigABLogKey, hosts.remoteConfigABLog);
  visit(ServiceHosts::kDeepLinkMatchKey, hosts.deepLinkMatch);
  visit(ServiceHosts::kDeepLinkDomainKey, hosts.deepLinkDomain);
  visit(ServiceHosts::kPushKey, hosts.push);
}

}  // namespace

foundation::Result<ServiceHosts> ServiceHosts::fromBundle(const foundation::Bundle& bundle) {
  ServiceHosts hosts;
  std::optional<std::string> missing;
  eachField(hosts, [&](const char* key, std::string& field) {
    const nlohmann::json value = bundle.objectForInfoDictionaryKey(key);
    if (value.is_string() && !value.get<std::string>().empty()) {
      field = value.get<std::string>();
    } else if (!missing) {
      // Keeps the first missing key; the visit goes on, but later gaps do not replace it.
      missing = key;
    }
  });
  if (missing) return foundation::Error{"ServiceHosts", 1, "no host under " + *missing + " in " + bundle.bundlePath().string()};
  return hosts;
}

ServiceHosts ServiceHosts::ofMainBundle() {
  ServiceHosts hosts;
  eachField(hosts, [](const char* key, std::string& field) { field = internal::mainBundleInfoText(key); });
  return hosts;
}

}  // namespace olcommon
