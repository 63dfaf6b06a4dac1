/*
 * Fills an answer through its setters and names its three fields once, in id order, for the
 * visitors that encode, decode, describe and check it.
 */
#include "OLCommon/package/OLTResponse.h"

#include "OLCommon/package/internal/WireStructImpl.h"

namespace olcommon {

// Every field ends up set, even one given an empty value.
OLTResponse::OLTResponse(std::int32_t resp_code, std::string msg, OLTImprint imprint) {
  setResp_code(resp_code);
  setMsg(std::move(msg));
  setImprint(std::move(imprint));
}

template <typename Self, typename Visitor>
void OLTResponse::visitFields(Self& self, Visitor& visitor) {
  visitor.field("resp_code", self.resp_code_, Presence::required)
      .field("msg", self.msg_, Presence::optional)
      .field("imprint", self.imprint_, Presence::optional);
}

template class WireStruct<OLTResponse>;

}  // namespace olcommon
