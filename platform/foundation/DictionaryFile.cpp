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
namespace {

// The stored value when it is of `kind`; else an empty one of that kind.
nlohmann::json readStoredValue(const std::filesystem::path& path, std::string_view what, nlohmann::json empty) {
  Result<std::string> bytes = readStoredFile(path);
  if (!bytes && bytes.error().code == ENOENT) return empty;
  std::optional<nlohmann::json> value = bytes ? internal::parseCbor(bytes.value()) : std::nullopt;
  if (!value || value->type() != empty.type()) {
    logLine("corrupt " + std::string(what) + " file " + path.string() + ", starting empty");
    return empty;
  }
  return *std::move(value);
}

bool writeStoredValue(const std::filesystem::path& path, const nlohmann::json& value, std::optional<mode_t> mode) {
  std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(value);
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

}  // namespace

nlohmann::json readDictionaryFile(const std::filesystem::path& path, std::string_view what) {
  return readStoredValue(path, what, nlohmann::json::object());
}

bool writeDictionaryFile(const std::filesystem::path& path, const nlohmann::json& dictionary,
                         std::optional<mode_t> mode) {
  return writeStoredValue(path, dictionary, mode);
}

nlohmann::json readArrayFile(const std::filesystem::path& path, std::string_view what) {
  return readStoredValue(path, what, nlohmann::json::array());
}

bool writeArrayFile(const std::filesystem::path& path, const nlohmann::json& array, std::optional<mode_t> mode) {
  return writeStoredValue(path, array, mode);
}

}  // namespace foundation
