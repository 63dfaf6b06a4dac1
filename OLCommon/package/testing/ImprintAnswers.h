#pragma once

#include <map>
#include <optional>
#include <string>

#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"

namespace olcommon::testing {

// A server imprint of these values (nothing for an unset value), with its checksum right or not.
inline OLTImprint serverImprint(const std::map<std::string, std::optional<std::string>>& values, bool checksumRight = true,
                                std::int32_t version = 3) {
  OLTImprint imprint(imprintEntries(values), version, "");
  imprint.setChecksum(checksumRight ? OLBuildPayload::generateImprintChecksum(imprint) : "wrong");
  return imprint;
}

// The bytes of an upload answer.
inline std::string answerBytes(std::int32_t code, const std::optional<OLTImprint>& imprint = std::nullopt) {
  OLTResponse response;
  response.setResp_code(code);
  if (imprint) response.setImprint(*imprint);
  return response.write().value();
}

// The stored imprint's values; unset ones as nothing.
inline std::map<std::string, std::optional<std::string>> storedImprintValues() {
  std::map<std::string, std::optional<std::string>> values;
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey("olImprint");
  if (!stored || !stored->is_binary()) return values;
  OLTImprint imprint;
  if (!imprint.read(std::string(stored->get_binary().begin(), stored->get_binary().end()))) return values;
  for (const auto& [key, entry] : imprint.property()) {
    values[key] = entry.valueIsSet() ? std::optional(entry.value()) : std::nullopt;
  }
  return values;
}

}  // namespace olcommon::testing
