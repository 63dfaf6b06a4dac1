/*
 * Turns one reply entry, as a JSON object or its text, into typed fields and back. Both ways in
 * end in parseDic, which sets the fields first and then derives the type from them.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigModel.h"

#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon {
namespace {

// The member when it is a number; null otherwise.
nlohmann::json numberMember(const nlohmann::json& dic, const char* name) {
  auto found = dic.find(name);
  return found != dic.end() && found->is_number() ? *found : nlohmann::json();
}

}  // namespace

OLRemoteConfigModel OLRemoteConfigModel::initWithDic(const nlohmann::json& dic) {
  OLRemoteConfigModel model;
  model.parseDic(dic);
  return model;
}

OLRemoteConfigModel OLRemoteConfigModel::initWithStr(std::string_view str) {
  OLRemoteConfigModel model;
  model.parseStr(str);
  return model;
}

void OLRemoteConfigModel::parseDic(const nlohmann::json& dic) {
  if (!dic.is_object()) return;
  auto key = dic.find("k");
  k_ = key != dic.end() && key->is_string() ? std::optional<std::string>(key->get<std::string>()) : std::nullopt;
  auto value = dic.find("v");
  // An explicit null and a missing "v" both end up null here, so both make the entry invalid
  // below.
  v_ = value != dic.end() ? *value : nlohmann::json();
  e_ = numberMember(dic, "e");
  g_ = numberMember(dic, "g");
  org_ = dic;
  if (!k_ || v_.is_null()) {
    type_ = kTypeInvalid;
  } else {
    // Both ids are needed: "e": 5 alone gives type 1, and "e": 5 with "g": 6 gives type 2.
    type_ = e_.is_null() || g_.is_null() ? kTypePlain : kTypeExperiment;
  }
}

void OLRemoteConfigModel::parseStr(std::string_view str) {
  if (std::optional<nlohmann::json> dic = OLRemoteConfigUtility::JSONValue(str)) parseDic(*dic);
}

// Built from the parsed fields and not from org_, so extra members are lost.
nlohmann::json OLRemoteConfigModel::toDic() const {
  nlohmann::json dic = nlohmann::json::object();
  if (!e_.is_null()) dic["e"] = e_;
  if (!g_.is_null()) dic["g"] = g_;
  if (k_) dic["k"] = *k_;
  if (!v_.is_null()) dic["v"] = v_;
  return dic;
}

}  // namespace olcommon
