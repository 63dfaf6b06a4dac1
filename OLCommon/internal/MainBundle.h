#pragma once

#include <string>

namespace foundation {
class Bundle;
}

namespace olcommon::internal {

// The application's bundle; nothing while the process has none (a unit test).
const foundation::Bundle* mainBundleIfAny();

// A text of the main bundle's Info.json; empty when it is missing or not a text.
std::string mainBundleInfoText(const std::string& key);

}  // namespace olcommon::internal
