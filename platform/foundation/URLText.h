#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Whether a URL can be made from the text: not empty, only characters a URL may hold, and every
// '%' starting an escape.
bool isURLText(std::string_view text);

// Whether `text` names a service: "http://" or "https://" followed by a host name or IPv4 address
// and an optional port, and nothing else (no path, user or query).
bool isServiceAddress(std::string_view text);

// The text with every byte but letters, digits and "-._~" escaped, so that it stays one piece of
// the URL it is put into.
std::string percentEncoded(std::string_view text);

}  // namespace foundation
