/*
 * Keeps byte fields as binary JSON values, distinct from texts, and looks up stored values by name
 * for the decoder. A field whose value is missing or of another kind is left as it was.
 */
#include "OLCommon/package/WireCoder.h"

namespace olcommon {

WireEncoder& WireEncoder::bytes(std::string_view name, const WireField<std::string>& bytes,
                                Presence) {
  if (bytes.isSet()) {
    const std::string& value = bytes.value();
    dictionary_[std::string(name)] = nlohmann::json::binary({value.begin(), value.end()});
  }
  return *this;
}

WireDecoder& WireDecoder::bytes(std::string_view name, WireField<std::string>& bytes, Presence) {
  const nlohmann::json* stored = find(name);
  if (stored && stored->is_binary()) {
    const nlohmann::json::binary_t& value = stored->get_binary();
    bytes.set(std::string(value.begin(), value.end()));
  }
  return *this;
}

const nlohmann::json* WireDecoder::find(std::string_view name) const {
  // Without this check an array or a null would be searched by name; returning null makes each
  // field count as absent.
  if (!dictionary_.is_object()) return nullptr;
  auto stored = dictionary_.find(name);
  return stored == dictionary_.end() ? nullptr : &*stored;
}

// Leaves text untouched on failure.
bool WireDecoder::decoded(const nlohmann::json& stored, std::string& text) {
  if (!stored.is_string()) return false;
  text = stored.get<std::string>();
  return true;
}

}  // namespace olcommon
