/*
 * Converts a location fix between its plain dictionary and its encrypted stored form. Sealing runs
 * from JSON text to cipher to a binary value, and opening runs the same steps backwards with the
 * same key. A step that fails ends either way with nothing.
 */
#include "OLCommon/internal/LocationRecord.h"

#include <cstdint>
#include <vector>

#include "OLCommon/OLUtils.h"
#include "platform/foundation/JSONSerialization.h"

namespace olcommon::internal {
namespace {

constexpr std::size_t kLocationKeyLength = 16;

}  // namespace

std::string locationKeyBytes() {
  // The nine letters are filled up with seven zero bytes to reach 16.
  std::string key = "kedvorlix";
  key.resize(kLocationKeyLength, '\0');
  return key;
}

std::optional<nlohmann::json> sealedLocation(const nlohmann::json& fix) {
  foundation::Result<std::string> text =
      foundation::JSONSerialization::dataWithJSONObject(fix, foundation::JSONWritingOptions::prettyPrinted);
  if (!text) return std::nullopt;
  std::optional<std::string> cipher = OLUtils::AES128EncryptData(text.value(), locationKeyBytes());
  if (!cipher) return std::nullopt;
  // Cipher bytes are rarely valid UTF-8, so they are held as a binary value rather than a JSON
  // string.
  return nlohmann::json{{"data", nlohmann::json::binary(std::vector<std::uint8_t>(cipher->begin(), cipher->end()))}};
}

std::optional<nlohmann::json> openedLocation(const nlohmann::json& stored) {
  if (!stored.is_object()) return std::nullopt;
  auto data = stored.find("data");
  if (data == stored.end() || !data->is_binary()) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = data->get_binary();
  std::optional<std::string> plain = OLUtils::AES128DecryptData(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), locationKeyBytes());
  if (!plain) return std::nullopt;
  foundation::Result<nlohmann::json> fix = foundation::JSONSerialization::JSONObjectWithData(*plain);
  // Text that parses but holds, say, an array is refused too.
  if (!fix || !fix.value().is_object()) return std::nullopt;
  return fix.value();
}

}  // namespace olcommon::internal
