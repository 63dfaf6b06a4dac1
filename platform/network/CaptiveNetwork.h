#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace network {

// The Wi-Fi interface names of the current device: "en0", whatever its connection.
std::vector<std::string> copySupportedInterfaces();

// The network the interface has joined: {"SSID": text, "BSSID": text} from the device's facts
// while its connection is Wi-Fi and it names a network; an empty dictionary otherwise (another
// interface, no Wi-Fi connection, or no current device). Any thread.
nlohmann::json copyCurrentNetworkInfo(std::string_view interfaceName);

}  // namespace network
