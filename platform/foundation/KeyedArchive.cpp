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
  std::optional<nlohmann::json> archive =
      bytes.size() <= kMaxArchiveSize ? internal::parseCbor(bytes) : std::nullopt;
  if (archive && archive->is_object() && archive->size() == 3) {
    auto archiver = archive->find("archiver");
    auto version = archive->find("version");
    auto root = archive->find("root");
    if (archiver != archive->end() && *archiver == kArchiver && version != archive->end() && *version == kVersion &&
        root != archive->end() && !root->is_null()) {
      return std::move(*root);
    }
  }
  logLine("cannot unarchive " + std::to_string(bytes.size()) + " bytes: not a keyed archive");
  return std::nullopt;
}

}  // namespace foundation
