#pragma once

#include <string>
#include <string_view>

namespace brenvik {

// The host name of a typed link, in lower case: "https://Ex.com:8080/x?y#z" gives "ex.com". A
// scheme, port, path, query and fragment are dropped. Meant for text that hollin::Util::isUrlValid
// accepts; other text is cut the same way.
std::string linkHostName(std::string_view link);

}  // namespace brenvik
