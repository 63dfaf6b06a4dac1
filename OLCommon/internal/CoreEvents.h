#pragma once

#include <memory>
#include <vector>

#include "OLCommon/OLWorkDispatch.h"

namespace olcommon {
class EnvelopeBuilding;
class LibraryContext;
}  // namespace olcommon

// The dispatcher's own event types, run on the work queue.
namespace olcommon::internal {

// Whether the first upload has been accepted ("olZeroKey" is "YES").
bool isActivated();

// 1: one envelope from the sending component's report data.
void buildComponentEnvelope(EnvelopeBuilding& builder, const std::shared_ptr<OLWorkComponent>& component);
// 2: one envelope merged from every component that joins.
void buildIdleEnvelope(EnvelopeBuilding& builder, const OLDispatchEvent& event,
                       const std::vector<std::shared_ptr<OLWorkComponent>>& components);
// 3: once per process while activated: the device-information envelope.
void buildDeviceInformationOnce(LibraryContext& library, EnvelopeBuilding& builder);
// 4: once per process: the activation envelope, unless activated or one already waits.
void buildActivationOnce(LibraryContext& library, EnvelopeBuilding& builder);
// 6: the analytics session start kept before activation.
void startActivationSession(LibraryContext& library, EnvelopeBuilding& builder);
// 7: the device-identifier module's version and data under "olZidData".
void probeDeviceIdentifier(LibraryContext& library);

}  // namespace olcommon::internal
