#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace objc {

class Object;
class Value;

using Arguments = std::vector<Value>;
using Block = std::function<Value(const Arguments&)>;

// One argument or result of a method called by name: nil, a property-list value (Boolean,
// integer, double, text, data, dictionary or array, held as JSON with data as binary), an object
// or a block.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool boolean) : value_(nlohmann::json(boolean)) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  Value(Integer integer) : value_(nlohmann::json(integer)) {}
  Value(double number) : value_(nlohmann::json(number)) {}
  Value(const char* text) : value_(nlohmann::json(text)) {}
  Value(std::string text) : value_(nlohmann::json(std::move(text))) {}
  Value(std::string_view text) : value_(nlohmann::json(std::string(text))) {}
  // A dictionary, an array or any other property-list value; null is nil.
  Value(nlohmann::json plist) : value_(std::move(plist)) {}
  Value(std::shared_ptr<Object> object);
  Value(Block block);

  static Value data(std::string_view bytes);

  bool isNil() const;
  // The property-list value; null for nil, an object or a block.
  const nlohmann::json& plist() const { return value_.index() == 0 ? std::get<0>(value_) : null(); }
  std::optional<bool> boolean() const;        // a Boolean or a number, as the platform reads it
  std::optional<std::int64_t> integer() const;  // an integer or a Boolean
  std::optional<std::string> text() const;
  std::optional<std::string> dataBytes() const;
  const std::shared_ptr<Object>& object() const;
  const Block* block() const;

 private:
  static const nlohmann::json& null();

  std::variant<nlohmann::json, std::shared_ptr<Object>, Block> value_;
};

}  // namespace objc
