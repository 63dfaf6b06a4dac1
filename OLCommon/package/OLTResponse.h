#pragma once

#include <cstdint>
#include <string>

#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

namespace olcommon {

// The upload service's answer: a result code (1 accepted), an optional message and an optional
// imprint. See OLEnvelope.h for what every wire struct offers.
class OLTResponse : public WireStruct<OLTResponse> {
 public:
  OLTResponse() = default;
  OLTResponse(std::int32_t resp_code, std::string msg, OLTImprint imprint);

  std::int32_t resp_code() const { return resp_code_.value(); }
  void setResp_code(std::int32_t resp_code) { resp_code_.set(resp_code); }
  bool resp_codeIsSet() const { return resp_code_.isSet(); }
  void unsetResp_code() { resp_code_.unset(); }

  const std::string& msg() const { return msg_.value(); }
  void setMsg(std::string msg) { msg_.set(std::move(msg)); }
  bool msgIsSet() const { return msg_.isSet(); }
  void unsetMsg() { msg_.unset(); }

  const OLTImprint& imprint() const { return imprint_.value(); }
  void setImprint(OLTImprint imprint) { imprint_.set(std::move(imprint)); }
  bool imprintIsSet() const { return imprint_.isSet(); }
  void unsetImprint() { imprint_.unset(); }

  friend bool operator==(const OLTResponse&, const OLTResponse&) = default;

 private:
  friend WireStruct<OLTResponse>;
  static constexpr const char* kStructName = "Response";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<std::int32_t> resp_code_;
  WireField<std::string> msg_;
  WireField<OLTImprint> imprint_;
};

// Defined once, in the struct's source; other sources use that definition.
extern template class WireStruct<OLTResponse>;

}  // namespace olcommon
