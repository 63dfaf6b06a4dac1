/*
 * Declares an overload pair for each wire struct that carries a value to its generated class and
 * back. The argument's type alone picks the conversion, which lets the WireStruct templates work
 * for every struct without naming its generated class.
 */
#pragma once

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "WireStructs_types.h"

// Copies between the wire structs and the classes generated from the interface description, set
// fields only.
namespace olcommon::internal {

// WireStruct::read takes the type of its record from the return type of this call, so a struct
// needs its overload here before its template can be instantiated.
generated::OLEnvelope toThrift(const OLEnvelope& envelope);
generated::ImprintValue toThrift(const OLTImprintValue& value);
generated::Imprint toThrift(const OLTImprint& imprint);
generated::Response toThrift(const OLTResponse& response);
generated::IdSnapshot toThrift(const OLTIdSnapshot& snapshot);
generated::IdJournal toThrift(const OLTIdJournal& journal);
generated::IdTracking toThrift(const OLTIdTracking& tracking);

// WireStruct::read calls these before it looks at the decoding status, so they also receive
// records that a failed read filled only in part.
OLEnvelope fromThrift(const generated::OLEnvelope& envelope);
OLTImprintValue fromThrift(const generated::ImprintValue& value);
OLTImprint fromThrift(const generated::Imprint& imprint);
OLTResponse fromThrift(const generated::Response& response);
OLTIdSnapshot fromThrift(const generated::IdSnapshot& snapshot);
OLTIdJournal fromThrift(const generated::IdJournal& journal);
OLTIdTracking fromThrift(const generated::IdTracking& tracking);

}  // namespace olcommon::internal
