#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olcommon {

// One entry of a configuration reply: {"k": key, "v": value, "e": experiment id, "g": group id}.
// Its type says what it holds:
//   0 invalid: no key or no value;
//   1 a plain value: a key and a value;
//   2 an A/B experiment value: a key, a value, an experiment id and a group id.
// A key must be a string and the two ids numbers; a member of another kind counts as absent, and
// so does a null value.
class OLRemoteConfigModel {
 public:
  enum : int { kTypeInvalid = 0, kTypePlain = 1, kTypeExperiment = 2 };

  OLRemoteConfigModel() = default;
  static OLRemoteConfigModel initWithDic(const nlohmann::json& dic);
  // A JSON text of such an object.
  static OLRemoteConfigModel initWithStr(std::string_view str);

  // Replaces every field from an object; anything else changes nothing.
  void parseDic(const nlohmann::json& dic);
  // The same from a non-empty JSON text.
  void parseStr(std::string_view str);
  // {"e", "g", "k", "v"} without the absent members.
  nlohmann::json toDic() const;
  bool isValid() const { return type_ != kTypeInvalid; }

  const std::optional<std::string>& k() const { return k_; }
  // Null when absent, as are e() and g().
  const nlohmann::json& v() const { return v_; }
  const nlohmann::json& e() const { return e_; }
  const nlohmann::json& g() const { return g_; }
  // The whole object the entry was parsed from; null before a parse.
  const nlohmann::json& org() const { return org_; }
  int type() const { return type_; }

 private:
  std::optional<std::string> k_;
  nlohmann::json v_;
  nlohmann::json e_;
  nlohmann::json g_;
  nlohmann::json org_;
  int type_ = kTypeInvalid;
};

}  // namespace olcommon
