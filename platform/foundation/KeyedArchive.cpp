/*
 * Stores a JSON value as CBOR inside a small labelled map, and gives it back only when the label,
 * the version and the shape of the map all match. Every other input is logged and gives nothing,
 * so callers get no reason.
 */
#include "platform/foundation/KeyedArchive.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/internal/Cbor.h"

namespace foundation {
namespace {

// An archive is one CBOR map: {"archiver": kArchiver, "version": kVersion, "root": value}.
constexpr const char* kArchiver = "brenvik.keyed-archive";
constexpr int kVersion = 1;

}  // namespace

std::string archivedData(const nlohmann::json& root) {
  const nlohmann::json archive = {{"archiver", kArchiver}, {"version", kVersion}, {"root", root}};
  std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(archive);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<nlohmann::json> unarchivedObject(std::string_view bytes) {
  // The size is checked first, so oversized input is never parsed.
  Result<nlohmann::json> archive = bytes.size() <= kMaxArchiveSize
                                       ? internal::parseCbor(bytes)
                                       : Result<nlohmann::json>(Error{kCocoaErrorDomain, kPropertyListReadCorruptError,
                                                                      "larger than an archive may be"});
  // Exactly three entries, together with the three lookups below, rule out extra keys.
  if (archive && archive.value().is_object() && archive.value().size() == 3) {
    nlohmann::json& record = archive.value();
    auto archiver = record.find("archiver");
    auto version = record.find("version");
    auto root = record.find("root");
    // A null root is refused, so archiving null gives bytes that do not unarchive.
    if (archiver != record.end() && *archiver == kArchiver && version != record.end() && *version == kVersion &&
        root != record.end() && !root->is_null()) {
      return std::move(*root);
    }
  }
  logLine("cannot unarchive " + std::to_string(bytes.size()) + " bytes: not a keyed archive" +
          (archive ? std::string() : " (" + archive.error().localizedDescription + ")"));
  return std::nullopt;
}

}  // namespace foundation
