#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace foundation {

// Keyed archives of property-list values: Booleans, integers, floating-point numbers, texts, data
// (binary values), arrays and dictionaries. A date is its number of seconds since 1970, as in the
// user defaults.
//
//   std::string bytes = archivedData({{"OpenUDID", id}, {"OpenUDID_createdTS", now}});
//   std::optional<nlohmann::json> record = unarchivedObject(bytes);

inline constexpr size_t kMaxArchiveSize = 16 * 1024 * 1024;

// The archive of `root`. A null root makes an archive that unarchives to nothing.
std::string archivedData(const nlohmann::json& root);

// The archived value, or nothing when `bytes` are not an archive made by archivedData: any other
// bytes, an archive larger than kMaxArchiveSize, nested deeper than 512 levels or holding text that
// is not valid UTF-8; then one line goes to the log ("cannot unarchive N bytes: not a keyed
// archive", with the reason when the bytes are damaged). Never throws.
std::optional<nlohmann::json> unarchivedObject(std::string_view bytes);

}  // namespace foundation
