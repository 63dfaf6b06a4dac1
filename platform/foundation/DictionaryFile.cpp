#include "platform/foundation/DictionaryFile.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/internal/Cbor.h"

namespace foundation {
nlohmann::json readDictionaryFile(const std::filesystem::path& path, std::string_view what) {
  Result<std::string> bytes = readStoredFile(path);
  if (!bytes && bytes.error().code == ENOENT) return nlohmann::json::object();
  std::optional<nlohmann::json> dictionary = bytes ? internal::parseCbor(bytes.value()) : std::nullopt;
  if (!dictionary || !dictionary->is_object()) {
    logLine("corrupt " + std::string(what) + " file " + path.string() + ", starting empty");
    return nlohmann::json::object();
  }
  return *std::move(dictionary);
}

bool writeDictionaryFile(const std::filesystem::path& path, const nlohmann::json& dictionary,
                         std::optional<mode_t> mode) {
  std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(dictionary);
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

}  // namespace foundation
