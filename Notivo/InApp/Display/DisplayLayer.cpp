/*
 * Keeps one DisplayLayer per library context, in that context's slot for the type.
 */
#include "Notivo/InApp/Display/DisplayLayer.h"

#include "OLCommon/LibraryContext.h"

namespace notivo::internal {

DisplayLayer& displayLayer() { return olcommon::LibraryContext::current().slot<DisplayLayer>(); }

}  // namespace notivo::internal
