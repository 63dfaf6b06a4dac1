#pragma once

#include <string>

namespace notivo::internal {

// Opens a message's link. With the name of the app's web-page class, whose instance (made by
// name) is a controller answering "setUrl:", the page is pushed, animated, on the navigation
// controller of the app's window; otherwise (no such class, no controller, no navigation
// controller) the link opens through the application. An empty link opens nothing. Main thread.
void openMessageLink(const std::string& url, const std::string& webViewClassString);

}  // namespace notivo::internal
