/*
 * Gives each wire struct its binary form, its required-field check, its description and its coder
 * dictionary. The binary path goes through the generated class, with toThrift and fromThrift on
 * either side of the codec. The other paths hand a visitor to Derived::visitFields, so one field
 * list in the struct serves them all.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "OLCommon/package/WireCoder.h"
#include "OLCommon/package/WireDescription.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/WireStruct.h"
#include "OLCommon/package/internal/ThriftCodec.h"
#include "OLCommon/package/internal/WireConversion.h"

// The definitions of WireStruct, instantiated once per struct in that struct's source.
namespace olcommon {

template <typename Derived>
foundation::Result<void> WireStruct<Derived>::read(std::string_view bytes) {
  // Declares an empty record of the generated class that matches Derived; the toThrift call is
  // only examined for its type and never runs.
  decltype(internal::toThrift(std::declval<const Derived&>())) record;
  foundation::Result<void> status = internal::readThrift(bytes, record);
  // Runs on failure too: the previous contents are replaced by whatever was decoded, so a caller
  // must check the returned status before using the fields.
  static_cast<Derived&>(*this) = internal::fromThrift(record);
  return status;
}

template <typename Derived>
foundation::Result<std::string> WireStruct<Derived>::write() const {
  return internal::writeThrift(internal::toThrift(static_cast<const Derived&>(*this)));
}

template <typename Derived>
foundation::Result<void> WireStruct<Derived>::validate() const {
  RequiredFieldCheck check;
  Derived::visitFields(static_cast<const Derived&>(*this), check);
  return check.result();
}

template <typename Derived>
std::string WireStruct<Derived>::description() const {
  WireDescription description(Derived::kStructName);
  Derived::visitFields(static_cast<const Derived&>(*this), description);
  return description.text();
}

template <typename Derived>
nlohmann::json WireStruct<Derived>::encodeWithCoder() const {
  WireEncoder encoder;
  Derived::visitFields(static_cast<const Derived&>(*this), encoder);
  return encoder.dictionary();
}

template <typename Derived>
Derived WireStruct<Derived>::initWithCoder(const nlohmann::json& dictionary) {
  // Decoding starts from a default-constructed struct, so a field the decoder leaves alone keeps
  // its default.
  Derived restored;
  WireDecoder decoder(dictionary);
  Derived::visitFields(restored, decoder);
  return restored;
}

}  // namespace olcommon
