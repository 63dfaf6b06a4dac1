#pragma once

#include <string>

#include "platform/foundation/Bundle.h"

namespace hollin {

// The localised text of `key` (the Chinese source text) from `bundle`'s "Localizable" table in the
// device's language; a key without a translation gives the key. Texts with "%d" or "%@" are filled
// with foundation::format, never with printf.
std::string __(const std::string& key, const foundation::Bundle& bundle = foundation::Bundle::main());

}  // namespace hollin
