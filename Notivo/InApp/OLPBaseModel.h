#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace notivo {

// The base of the in-app message models: a model is filled from a dictionary by initWithDict,
// each field taking the entry of the same name as it came (no type check, no conversion, no
// default: an absent key leaves the field null). A nested model is built from its entry (an
// absent entry gives an empty model). Models own their fields; nothing is shared between them.
class OLPBaseModel {
 public:
  virtual ~OLPBaseModel() = default;
  // Only initialises the model: the base has no fields.
  virtual void initWithDict(const nlohmann::json& dict);

  // The entry `key` of `dict`; null when `dict` is no object or has no such entry.
  static nlohmann::json entry(const nlohmann::json& dict, const char* key);
  // A field read as the platform reads a number: a number as itself (truncated), a Boolean as 0
  // or 1, a text by its leading decimal number (0 without one); anything else 0.
  static std::int64_t integerValue(const nlohmann::json& value);
  // A text field as its text; "" for anything that is no text.
  static std::string stringValue(const nlohmann::json& value);
};

// A model class whose infoWithDict makes an instance of the class itself.
template <typename Model>
class OLPModel : public OLPBaseModel {
 public:
  static std::shared_ptr<Model> infoWithDict(const nlohmann::json& dict) {
    auto model = std::make_shared<Model>();
    model->initWithDict(dict);
    return model;
  }
};

}  // namespace notivo
