/*
 * Hands out one set of push instances per library context: the lookup follows whichever context is
 * current at the call.
 */
#include "Notivo/internal/PushLayer.h"

#include "Notivo/Notivo.h"
#include "Notivo/OLPComponent.h"
#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPushManager.h"
#include "OLCommon/LibraryContext.h"

namespace notivo::internal {

PushLayer& pushLayer() { return olcommon::LibraryContext::current().slot<PushLayer>(); }

}  // namespace notivo::internal
