#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

// Archiving of wire structs in the keyed-archive form (foundation/KeyedArchive.h): a dictionary
// with every set field under its field name. Texts and integers are stored as such, bytes as data,
// nested structs as dictionaries, maps as dictionaries of them and lists as arrays of them.
// Restoring takes only the fields stored, each marked set. A stored value of the wrong kind, or an
// integer outside the field's range, counts as absent; so does an entry of a map or an element of
// a list that is not a dictionary.
namespace olcommon {

// Visits a struct's fields for encodeWithCoder().
class WireEncoder {
 public:
  template <typename T>
  WireEncoder& field(std::string_view name, const WireField<T>& field, Presence) {
    if (field.isSet()) dictionary_[std::string(name)] = encoded(field.value());
    return *this;
  }

  WireEncoder& bytes(std::string_view name, const WireField<std::string>& bytes, Presence);

  const nlohmann::json& dictionary() const { return dictionary_; }

 private:
  static nlohmann::json encoded(const std::string& text) { return text; }

  template <std::signed_integral Integer>
  static nlohmann::json encoded(Integer number) {
    return number;
  }

  template <IsWireStruct Struct>
  static nlohmann::json encoded(const Struct& value) {
    return value.encodeWithCoder();
  }

  template <IsWireStruct Struct>
  static nlohmann::json encoded(const std::map<std::string, Struct>& entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : entries) object[key] = value.encodeWithCoder();
    return object;
  }

  template <IsWireStruct Struct>
  static nlohmann::json encoded(const std::vector<Struct>& elements) {
    nlohmann::json array = nlohmann::json::array();
    for (const Struct& element : elements) array.push_back(element.encodeWithCoder());
    return array;
  }

  nlohmann::json dictionary_ = nlohmann::json::object();
};

// Visits a struct's fields for initWithCoder(). Anything but a dictionary restores nothing.
class WireDecoder {
 public:
  explicit WireDecoder(const nlohmann::json& dictionary) : dictionary_(dictionary) {}

  template <typename T>
  WireDecoder& field(std::string_view name, WireField<T>& field, Presence) {
    const nlohmann::json* stored = find(name);
    T value{};
    if (stored && decoded(*stored, value)) field.set(std::move(value));
    return *this;
  }

  WireDecoder& bytes(std::string_view name, WireField<std::string>& bytes, Presence);

 private:
  const nlohmann::json* find(std::string_view name) const;

  static bool decoded(const nlohmann::json& stored, std::string& text);

  template <std::signed_integral Integer>
  static bool decoded(const nlohmann::json& stored, Integer& number) {
    using Limits = std::numeric_limits<Integer>;
    if (stored.is_number_unsigned()) {
      const auto wide = stored.get<std::uint64_t>();
      if (wide > static_cast<std::uint64_t>(Limits::max())) return false;
      number = static_cast<Integer>(wide);
      return true;
    }
    if (!stored.is_number_integer()) return false;
    const auto wide = stored.get<std::int64_t>();
    if (wide < Limits::min() || wide > Limits::max()) return false;
    number = static_cast<Integer>(wide);
    return true;
  }

  template <IsWireStruct Struct>
  static bool decoded(const nlohmann::json& stored, Struct& value) {
    if (!stored.is_object()) return false;
    value = Struct::initWithCoder(stored);
    return true;
  }

  template <IsWireStruct Struct>
  static bool decoded(const nlohmann::json& stored, std::map<std::string, Struct>& entries) {
    if (!stored.is_object()) return false;
    for (const auto& [key, value] : stored.items()) {
      if (value.is_object()) entries.emplace(key, Struct::initWithCoder(value));
    }
    return true;
  }

  template <IsWireStruct Struct>
  static bool decoded(const nlohmann::json& stored, std::vector<Struct>& elements) {
    if (!stored.is_array()) return false;
    for (const nlohmann::json& element : stored) {
      if (element.is_object()) elements.push_back(Struct::initWithCoder(element));
    }
    return true;
  }

  const nlohmann::json& dictionary_;
};

}  // namespace olcommon
