#include "platform/foundation/DictionaryFile.h"

#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace foundation {

nlohmann::json readDictionaryFile(const std::filesystem::path& path, std::string_view what) {
  if (!fileExists(path)) return nlohmann::json::object();
  std::optional<std::string> bytes = readFile(path);
  nlohmann::json dictionary;
  if (bytes) {
    dictionary = nlohmann::json::from_cbor(*bytes, /*strict=*/true, /*allow_exceptions=*/false);
  }
  if (!dictionary.is_object()) {
    logLine("corrupt " + std::string(what) + " file " + path.string() + ", starting empty");
    return nlohmann::json::object();
  }
  return dictionary;
}

bool writeDictionaryFile(const std::filesystem::path& path, const nlohmann::json& dictionary) {
  std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(dictionary);
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace foundation
