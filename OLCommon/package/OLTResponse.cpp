#include "OLCommon/package/OLTResponse.h"

#include "OLCommon/package/WireDescription.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/internal/WireConversion.h"

namespace olcommon {

OLTResponse::OLTResponse(std::int32_t resp_code, std::string msg, OLTImprint imprint) {
  setResp_code(resp_code);
  setMsg(std::move(msg));
  setImprint(std::move(imprint));
}

foundation::Result<void> OLTResponse::read(std::string_view bytes) {
  return internal::readWire<generated::Response>(bytes, *this);
}

foundation::Result<std::string> OLTResponse::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLTResponse::validate() const {
  return checkRequiredFields({{"resp_code", resp_codeIsSet()}});
}

std::string OLTResponse::description() const {
  return WireDescription("Response")
      .integer("resp_code", resp_code())
      .string("msg", msg())
      .record("imprint", imprint())
      .text();
}

}  // namespace olcommon
