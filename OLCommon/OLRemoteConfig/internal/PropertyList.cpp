/*
 * Turns a property-list file into JSON. The whole file is loaded, its bytes decide between the
 * binary and the XML parser, and a recursive walk then copies the resulting libplist tree into
 * JSON values. A node that cannot be represented empties the result on every level above it, so
 * the caller gets a complete document or an error, not a part. One owner in the entry function
 * holds the tree while the walk only borrows its nodes, and buffers that libplist hands out are
 * copied and freed at once.
 */
#include "OLCommon/OLRemoteConfig/internal/PropertyList.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "OLCommon/OLUtils.h"
#include "platform/foundation/Files.h"

namespace olcommon::internal {
namespace {

constexpr const char* kDomain = "PropertyList";
// Seconds from 1970 to 2001, where property-list dates count from.
constexpr double kSecondsTo2001 = 978307200;
// Deeper nesting is refused rather than followed.
constexpr int kMaxDepth = 256;

// Frees the root together with all nodes below it, so only the root may have such an owner.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};

// libplist keeps whether an integer is negative or above INT64_MAX but has no call that tells; the
// node's XML form shows it.
bool isNegative(plist_t node) {
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  // The minus counts only right behind the opening tag. A conversion that yields no XML counts as
  // not negative, and toJson then keeps the value unsigned.
  const bool negative = xml && std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
  std::free(xml);
  return negative;
}

// libplist reads an XML <integer> outside the 64-bit range as some other 64-bit value (the sign may
// flip); it reads the text as strtoull does after its sign, so the same call finds those.
bool integersInRange(std::string_view xml) {
  constexpr std::string_view kOpen = "<integer>";
  constexpr std::string_view kClose = "</integer>";
  for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at)) {
    at += kOpen.size();
    const std::size_t end = xml.find(kClose, at);
    // An element without an end is left for the XML parser to judge.
    if (end == std::string_view::npos) return true;
    std::string text(xml.substr(at, end - at));
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const bool negative = first != std::string::npos && text[first] == '-';
    const bool hasSign = first != std::string::npos && (negative || text[first] == '+');
    // strtoull sets errno on overflow but does not clear it on success, so an earlier ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    // The sign is stepped over because strtoull would accept a minus and negate the result, hiding
    // the true magnitude.
    const unsigned long long magnitude = std::strtoull(text.c_str() + (hasSign ? first + 1 : 0), nullptr, 0);
    // A negative number may reach 2^63: -9223372036854775808 passes and -9223372036854775809 is
    // refused. Without a minus, 18446744073709551615 passes and 18446744073709551616 gives ERANGE.
    if (errno == ERANGE || (negative && magnitude > std::uint64_t{1} << 63)) return false;
  }
  return true;
}

// Copies a node and all below it. The root has depth 0, so depth 256 is still read and depth 257
// refuses the whole document; this bounds the recursion and with it the stack.
std::optional<nlohmann::json> toJson(plist_t node, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return nlohmann::json(value != 0);
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // Negative integers are kept in two's complement.
      if (value <= static_cast<std::uint64_t>(INT64_MAX) || isNegative(node)) {
        // All 64 bits set become -1 here when the XML form shows a minus. Values up to INT64_MAX
        // skip that costlier test.
        return nlohmann::json(static_cast<std::int64_t>(value));
      }
      return nlohmann::json(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return nlohmann::json(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      nlohmann::json value = text ? std::string(text) : std::string();
      std::free(text);
      return value;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      nlohmann::json value = OLUtils::encodeBase64(std::string_view(bytes ? bytes : "", bytes ? length : 0));
      std::free(bytes);
      return value;
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // The seconds may be negative for dates before 2001: -978307200 gives 0, the start of 1970.
      return nlohmann::json(kSecondsTo2001 + seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
      nlohmann::json array = nlohmann::json::array();
      for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) {
        std::optional<nlohmann::json> item = toJson(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return array;
    }
    case PLIST_DICT: {
      nlohmann::json object = nlohmann::json::object();
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      while (iterator) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        // A null key marks the end of the dictionary.
        if (!key) break;
        const std::string name(key);
        // Freed before the recursion, so that the early return below has only the iterator left to
        // release.
        std::free(key);
        std::optional<nlohmann::json> item = value ? toJson(value, depth + 1) : std::nullopt;
        if (!item) {
          std::free(iterator);
          return std::nullopt;
        }
        object[name] = std::move(*item);
      }
      std::free(iterator);
      return object;
    }
    // Node types without a case above, such as UIDs, refuse the whole document.
    default:
      return std::nullopt;
  }
}

}  // namespace

foundation::Result<nlohmann::json> propertyListFile(const std::filesystem::path& path) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(path);
  if (!bytes) return bytes.error();
  const std::string& data = bytes.value();
  // libplist takes 32-bit lengths; a file of 2^32 + 5 bytes would otherwise be cut to 5 by the
  // casts below.
  if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) {
    return foundation::Error{kDomain, 1, path.filename().string() + " holds no property list"};
  }
  plist_t root = nullptr;
  if (plist_is_binary(data.data(), static_cast<std::uint32_t>(data.size()))) {
    plist_from_bin(data.data(), static_cast<std::uint32_t>(data.size()), &root);
  } else if (integersInRange(data)) {
    plist_from_xml(data.data(), static_cast<std::uint32_t>(data.size()), &root);
  } else {
    return foundation::Error{kDomain, 3, path.filename().string() + " holds an integer beyond 64 bits"};
  }
  // Takes the tree before the walk, so each return below frees it; a null root is not passed to
  // the deleter.
  const std::unique_ptr<void, PlistFree> owned(root);
  std::optional<nlohmann::json> value = root ? toJson(root, 0) : std::nullopt;
  if (!value) return foundation::Error{kDomain, 2, path.filename().string() + " holds no property list"};
  return std::move(*value);
}

}  // namespace olcommon::internal
