#include "platform/foundation/internal/Cbor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Utf8.h"

namespace foundation::internal {
namespace {

// The deepest nesting of arrays, maps and tags in one CBOR item, found without recursion; nothing
// when the bytes are not one well-formed item.
std::optional<size_t> cborNestingDepth(std::string_view bytes) {
  struct Container {
    std::uint64_t remaining;  // items still to come, unless indefinite
    bool indefinite;
  };
  std::vector<Container> open;
  std::uint64_t topLevelItems = 1;
  size_t pos = 0, deepest = 0;
  auto take = [&](size_t count) -> std::optional<std::uint64_t> {
    if (bytes.size() - pos < count) return std::nullopt;
    std::uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[pos++]);
    return value;
  };
  for (;;) {
    while (!open.empty() && !open.back().indefinite && open.back().remaining == 0) open.pop_back();
    if (open.empty() && topLevelItems == 0) break;
    if (pos == bytes.size()) return std::nullopt;
    auto initial = static_cast<unsigned char>(bytes[pos++]);
    if (!open.empty() && open.back().indefinite && initial == 0xff) {
      open.pop_back();
      continue;
    }
    if (open.empty()) {
      --topLevelItems;
    } else if (!open.back().indefinite) {
      --open.back().remaining;
    }
    unsigned major = initial >> 5, info = initial & 0x1f;
    bool indefinite = info == 31;
    std::optional<std::uint64_t> argument = info < 24 ? std::optional<std::uint64_t>(info)
                                            : info < 28 ? take(size_t{1} << (info - 24))
                                                        : std::optional<std::uint64_t>(0);
    if (!argument || (info >= 28 && !indefinite)) return std::nullopt;
    // Every byte string and item takes at least a byte, so no length or count exceeds what is left.
    std::uint64_t left = bytes.size() - pos;
    if ((major >= 2 && major <= 4 && *argument > left) || (major == 5 && *argument > left / 2)) {
      return std::nullopt;
    }
    switch (major) {
      case 2:
      case 3:
        if (indefinite) {
          open.push_back({0, true});
        } else {
          pos += *argument;
        }
        break;
      case 4:
        open.push_back({*argument, indefinite});
        break;
      case 5:
        open.push_back({*argument * 2, indefinite});
        break;
      case 6:
        if (indefinite) return std::nullopt;
        open.push_back({1, false});
        break;
      case 7:
        if (indefinite) return std::nullopt;  // a break outside an indefinite container
        break;
      default:
        if (indefinite) return std::nullopt;
        break;
    }
    deepest = std::max(deepest, open.size());
  }
  if (pos != bytes.size()) return std::nullopt;
  return deepest;
}

Error damage(std::string description) {
  return Error{kCocoaErrorDomain, kPropertyListReadCorruptError, std::move(description)};
}

// The item, its texts not yet looked at.
Result<nlohmann::json> parseItem(std::string_view bytes) {
  std::optional<size_t> depth = cborNestingDepth(bytes);
  if (depth && *depth > kMaxCborDepth) {
    return damage("CBOR nesting deeper than " + std::to_string(kMaxCborDepth) + " levels");
  }
  if (depth) {
    try {
      nlohmann::json item = nlohmann::json::from_cbor(bytes, /*strict=*/true, /*allow_exceptions=*/false);
      if (!item.is_discarded()) return item;
    } catch (const nlohmann::json::exception&) {
    }
  }
  return damage("not one well-formed CBOR item");
}

// Leaves out each entry of `container` (an array or a map) whose key or value holds text that is
// not valid UTF-8, naming it in `damaged`: its key, or its index, after `name`.
void leaveOutDamagedEntries(nlohmann::json& container, const std::string& name, std::vector<std::string>& damaged) {
  const bool array = container.is_array();
  size_t index = 0;
  for (auto it = container.begin(); it != container.end(); ++index) {
    if ((array || isValidUtf8(it.key())) && holdsOnlyValidUtf8(it.value())) {
      ++it;
      continue;
    }
    if (array) {
      damaged.push_back(name + "[" + std::to_string(index) + "]");
    } else {
      damaged.push_back(name + (name.empty() ? "" : "/") + repairUtf8(it.key()));
    }
    it = container.erase(it);
  }
}

}  // namespace

Result<nlohmann::json> parseCbor(std::string_view bytes) {
  Result<nlohmann::json> item = parseItem(bytes);
  if (item && !holdsOnlyValidUtf8(item.value())) return damage("text that is not valid UTF-8");
  return item;
}

Result<CborMap> parseCborMapKeepingSoundEntries(std::string_view bytes, const std::vector<std::string>& collections) {
  Result<nlohmann::json> item = parseItem(bytes);
  if (!item) return item.error();
  if (!item.value().is_object()) return damage("not a CBOR map");
  CborMap map{std::move(item).value(), {}};
  for (const std::string& key : collections) {
    auto found = map.entries.find(key);
    if (found != map.entries.end() && found->is_structured()) leaveOutDamagedEntries(*found, key, map.damagedKeys);
  }
  leaveOutDamagedEntries(map.entries, "", map.damagedKeys);
  return map;
}

}  // namespace foundation::internal
