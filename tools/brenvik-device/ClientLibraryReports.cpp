// The module the device tool loads for `envelopes` and `analytics`.

#include "tools/brenvik-device/ClientLibraryReports.h"

#include "OLAnalytics/Core/AnalyticsInventory.h"
#include "OLCommon/package/EnvelopeInventory.h"

extern "C" __attribute__((visibility("default"))) const brenvik_device::ClientLibraryReports*
brenvikDeviceClientLibraryReports() {
  static const brenvik_device::ClientLibraryReports reports{olcommon::envelopeInventory,
                                                            olanalytics::analyticsInventory};
  return &reports;
}
