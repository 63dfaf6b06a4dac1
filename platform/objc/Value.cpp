/*
 * Builds and reads values held as JSON, an object or a block. The readers go through plist(),
 * which is null for objects and blocks, so asking for the wrong kind gives nullopt, not an error.
 */
#include "platform/objc/Value.h"

#include "platform/objc/Class.h"

namespace objc {

Value::Value(std::shared_ptr<Object> object) {
  // A null pointer leaves the variant at its default, JSON null, so the value is nil rather than
  // an object; an empty block is treated likewise.
  if (object) value_ = std::move(object);
}

Value::Value(Block block) {
  if (block) value_ = std::move(block);
}

Value Value::data(std::string_view bytes) {
  return Value(nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

bool Value::isNil() const { return value_.index() == 0 && std::get<0>(value_).is_null(); }

const nlohmann::json& Value::null() {
  static const nlohmann::json kNull;
  return kNull;
}

std::optional<bool> Value::boolean() const {
  const nlohmann::json& v = plist();
  if (const bool* b = v.get_ptr<const bool*>()) return *b;
  // Compared as a double, so 0.5 is true and not cut to zero first.
  if (v.is_number()) return v.get<double>() != 0;
  return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
  const nlohmann::json& v = plist();
  if (const bool* b = v.get_ptr<const bool*>()) return *b ? 1 : 0;
  // A number with a fraction type is not converted: 2.0 gives nullopt.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> Value::text() const {
  const nlohmann::json& v = plist();
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<std::string> Value::dataBytes() const {
  const nlohmann::json& v = plist();
  if (!v.is_binary()) return std::nullopt;
  return std::string(v.get_binary().begin(), v.get_binary().end());
}

const std::shared_ptr<Object>& Value::object() const {
  static const std::shared_ptr<Object> kNone;
  return value_.index() == 1 ? std::get<1>(value_) : kNone;
}

// Points into this value, so it is valid only while the value lives unchanged.
const Block* Value::block() const { return value_.index() == 2 ? &std::get<2>(value_) : nullptr; }

}  // namespace objc
