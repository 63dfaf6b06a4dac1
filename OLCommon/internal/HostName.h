#pragma once

#include <string_view>

namespace olcommon::internal {

// A host name a URL can hold as it is: labels of ASCII letters, digits and "-", joined by single
// dots, at most 253 bytes. No user, port, path, query or fragment can hide in one. Every host the
// library takes from configuration or from a server goes through this check.
bool isPlainHostName(std::string_view host);

}  // namespace olcommon::internal
