#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace olcommon {

// Whether a wire struct needs a field (validate) or not.
enum class Presence { required, optional };

// What every wire struct (OLEnvelope.h, OLTImprint.h, OLTResponse.h, OLTIdTracking.h) offers
// besides its fields. A struct lists its fields once, in id order, in a private
// `visitFields(self, visitor)`, and names itself in `kStructName`; everything here works from that
// list.
template <typename Derived>
class WireStruct {
 public:
  // Decodes the binary encoding into this struct, starting from all fields unset. Missing fields
  // stay unset; unknown fields and fields of the wrong type are skipped. Bad bytes (truncated,
  // hostile sizes, unknown types, nesting too deep) give an error in the serialiser's domains
  // (WireError.h), and the fields read before the failure stay set. Memory stays proportional to
  // the input. Never throws.
  [[nodiscard]] foundation::Result<void> read(std::string_view bytes);

  // The binary encoding of the fields that are set, in id order.
  foundation::Result<std::string> write() const;

  // The error for the first required field, in id order, that is not set. Neither read nor write
  // calls it.
  foundation::Result<void> validate() const;

  // Name(field:value,...) for logs (WireDescription.h).
  std::string description() const;

  // Archiving in the keyed-archive form (WireCoder.h).
  nlohmann::json encodeWithCoder() const;
  static Derived initWithCoder(const nlohmann::json& dictionary);

  friend bool operator==(const WireStruct&, const WireStruct&) = default;

 protected:
  WireStruct() = default;
};

template <typename T>
concept IsWireStruct = std::derived_from<T, WireStruct<T>>;

}  // namespace olcommon
