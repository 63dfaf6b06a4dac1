/*
 * Hands the lookup to the bundle, whose answer is returned unchanged.
 */
#include "platform/Hollin/Localization.h"

namespace hollin {

std::string __(const std::string& key, const foundation::Bundle& bundle) { return bundle.localizedString(key); }

}  // namespace hollin
