/*
 * Asks the store's lookup service for the current release and hands a readable answer to the main
 * queue, which saves it for a later card. An empty URL format, a failed request or an answer that
 * does not parse ends the check and leaves the saved release as it was.
 */
#include "Corvilo/Classes/MAlert.h"

#include <optional>
#include <string>

#include "Corvilo/Classes/internal/StoreLookup.h"
#include "platform/foundation/URLText.h"
#include "platform/Hollin/Request.h"
#include "platform/Hollin/Util.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Format.h"

namespace corvilo {
namespace {

constexpr double kLookupTimeoutSeconds = 30;

}  // namespace

void MAlert::checkNewVersion() {
  // The match is exact, so zh-Hans-CN takes the global format.
  const std::string& format = hollin::Util::languageCode() == "zh-Hans" ? appStoreURLChina : appStoreURLGlobal;
  if (format.empty()) return;
  // The identifier becomes part of a URL, hence the percent-encoding.
  std::string url = foundation::format(format, {foundation::percentEncoded(storeIdentifier())});
  hollin::request(url, hollin::RequestMethod::post, {}, {}, kLookupTimeoutSeconds,
                  [](const std::optional<std::string>& data, bool success, const std::optional<hollin::HTTPResponse>&,
                     const std::optional<foundation::Error>&) {
                    if (!success || !data) return;
                    std::optional<internal::StoreRelease> release = internal::parseLookupAnswer(*data);
                    if (!release) return;
                    // Stored on the main queue, where the cards read it, so that a card never sees
                    // the new version beside the old notes.
                    dispatch::Queue::main()->async(
                        [release = std::move(*release)] { internal::saveStoreRelease(release); });
                  });
}

}  // namespace corvilo
