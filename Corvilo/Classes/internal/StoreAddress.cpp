/*
 * Reads the store lookup address from the framework bundle's Info dictionary and passes it on only
 * if it has the accepted form. storeLookupURL fetches the value, isServiceAddress strips the
 * scheme and isHostAndPort checks the rest. A rejected value gives no address and a log line that
 * tells a missing setting from a malformed one.
 */
#include "Corvilo/Classes/internal/StoreAddress.h"

#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Hollin/Log.h"
#include "platform/foundation/Bundle.h"

namespace corvilo::internal {
namespace {

bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHostAndPort(std::string_view text) {
  // Without a colon this is npos, and substr then takes the whole text as the host.
  size_t colon = text.find(':');
  std::string_view host = text.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    // This also rejects paths, user parts and placeholders, since "/", "@" and "%" are not host
    // characters.
    if (!isHostCharacter(c)) return false;
  }
  if (colon == std::string_view::npos) return true;
  std::string_view port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!isDigit(c)) return false;
  }
  return true;
}

nlohmann::json configuredValue(const std::filesystem::path& frameworkBundle) {
  std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(frameworkBundle);
  return bundle ? bundle->objectForInfoDictionaryKey(kStoreLookupURLKey) : nullptr;
}

}  // namespace

bool isServiceAddress(std::string_view text) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.substr(0, scheme.size()) == scheme) return isHostAndPort(text.substr(scheme.size()));
  }
  return false;
}

std::optional<std::string> storeLookupURL(const std::filesystem::path& frameworkBundle) {
  nlohmann::json value = configuredValue(frameworkBundle);
  if (value.is_string() && isServiceAddress(value.get_ref<const std::string&>())) return value.get<std::string>();
  // Null stands for a missing bundle as well as a missing key.
  if (value.is_null()) {
    hollin::LLog(std::string("No ") + kStoreLookupURLKey + " configured; the store version check is off");
  } else {
    hollin::LLog(std::string(kStoreLookupURLKey) + " is not an http or https address without a path; the store version check is off");
  }
  return std::nullopt;
}

}  // namespace corvilo::internal
