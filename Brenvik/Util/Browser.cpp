/*
 * Passes the address unchanged to the shared application, choosing the open call by the running
 * system's version.
 */
#include "Brenvik/Util/Browser.h"

#include "platform/device/SystemVersion.h"
#include "platform/ui/Application.h"

namespace brenvik {

void openInBrowser(const std::string& url) {
  ui::Application& application = ui::Application::shared();
  if (device::systemVersionAtLeast("10.0")) {
    application.open(url);
  } else {
    application.openURL(url);
  }
}

}  // namespace brenvik
