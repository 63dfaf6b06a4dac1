/*
 * Builds the answers a collector sends. Answer::accepted wraps the given values in a signed
 * imprint, puts that in a response and encodes it through Answer::thrift. The checksum is computed
 * from the imprint's own fields, so it has to be set after all of them.
 */
#include "OLCommon/testing/CollectorAnswer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "OLCommon/package/testing/HexBytes.h"
#include "OLCommon/testing/internal/EnvelopeCrypto.h"

namespace olcommon::testing {
namespace {

std::string caseFolded(const std::string& text) {
  std::string folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

std::int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Answer Answer::thrift(const OLTResponse& response, int status) {
  foundation::Result<std::string> bytes = response.write();
  // Throws instead of returning an error, so a response that cannot be encoded never becomes an
  // answer.
  if (!bytes) throw std::runtime_error("cannot encode the answer: " + bytes.error().localizedDescription);
  return {Kind::reply, status, "application/thrift", std::move(bytes).value()};
}

Answer Answer::accepted(const std::map<std::string, std::string>& values) {
  OLTResponse response;
  response.setResp_code(1);
  response.setImprint(signedImprint(values));
  return thrift(response);
}

OLTImprint signedImprint(const std::map<std::string, std::string>& values) {
  // Read once, so all entries share one time and each guid, the MD5 of the key followed by that
  // time, agrees with its entry's ts.
  const std::int64_t now = nowMilliseconds();
  OLTImprint::Property property;
  for (const auto& [key, value] : values) {
    property.emplace(key, OLTImprintValue(value, now, hexFromBytes(internal::md5(key + std::to_string(now)))));
  }
  OLTImprint imprint(std::move(property), 1, "");
  imprint.setChecksum(imprintChecksum(imprint));
  return imprint;
}

std::string imprintChecksum(const OLTImprint& imprint) {
  std::vector<std::string> keys;
  for (const auto& entry : imprint.property()) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    // Folded text decides first, so "a" comes before "B", though plain byte order would reverse
    // them. Keys that differ only in case, such as "A" and "a", fall back to byte order, which
    // keeps the result deterministic.
    const std::string foldedA = caseFolded(a), foldedB = caseFolded(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
  });
  // The parts are joined without separators. A single entry "iscfg" with value "1", ts
  // 1700000000000 and guid "ab" in version 1 gives "iscfg11700000000000ab1". Unset values and
  // guids add nothing, and an imprint without entries hashes its version alone.
  std::string text;
  for (const std::string& key : keys) {
    const OLTImprintValue& value = imprint.property().at(key);
    text += key;
    if (value.valueIsSet()) text += value.value();
    text += std::to_string(value.ts());
    if (value.guidIsSet()) text += value.guid();
  }
  text += std::to_string(imprint.version());
  return hexFromBytes(internal::md5(text));
}

}  // namespace olcommon::testing
