/*
 * Turns a domain list into JSON text and back, with a class name stored beside the data so that
 * other JSON is turned down on reading.
 */
#include "Brenvik/Util/BVListData.h"

#include <nlohmann/json.hpp>

namespace brenvik {
namespace {

constexpr const char* kClassKey = "class";
constexpr const char* kClassName = "BVListData";
constexpr const char* kDataKey = "data";

std::vector<std::string> decodeDomains(const nlohmann::json& value) {
  if (!value.is_array()) return {};
  std::vector<std::string> domains;
  domains.reserve(value.size());
  for (const nlohmann::json& element : value) {
    // One element of another type empties the whole result: ["a.com", 3] gives no domains, not
    // just "a.com".
    if (!element.is_string()) return {};
    domains.push_back(element.get<std::string>());
  }
  return domains;
}

}  // namespace

std::string BVListData::toArchive() const {
  nlohmann::json archive = {{kClassKey, kClassName}, {kDataKey, data_}};
  return archive.dump();
}

std::optional<BVListData> BVListData::fromArchive(std::string_view bytes) {
  // With exceptions switched off, malformed bytes yield a discarded value, which is not an object
  // and so fails the next test.
  nlohmann::json archive = nlohmann::json::parse(bytes, nullptr, false);
  if (!archive.is_object()) return std::nullopt;
  auto className = archive.find(kClassKey);
  if (className == archive.end() || *className != kClassName) return std::nullopt;
  auto data = archive.find(kDataKey);
  return BVListData(data == archive.end() ? std::vector<std::string>() : decodeDomains(*data));
}

}  // namespace brenvik
