#pragma once

#include <string>

namespace brenvik {

// Opens `url` in the system browser: from iOS 10 with empty options and no completion handler,
// before with the plain open call.
void openInBrowser(const std::string& url);

}  // namespace brenvik
