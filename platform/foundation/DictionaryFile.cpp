/*
 * Stores a JSON object or array in a file as CBOR and reads it back, giving an empty value when
 * the file cannot be used. All the readers go through readStoredValue and differ in the parser and
 * in the kind of value they expect; both writers share writeStoredValue, which replaces the file
 * atomically. Callers of the readers get no error: a problem shows up just in the log.
 */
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

// The stored value when it is of `empty`'s kind, with `parse` making it from the bytes; else
// `empty`, after a line saying why (but for a missing file).
template <typename Parse>
nlohmann::json readStoredValue(const std::filesystem::path& path, std::string_view what, nlohmann::json empty,
                               Parse parse) {
  Result<std::string> bytes = readStoredFile(path);
  // A missing file is the normal first start and is not logged. Other read errors go on as a
  // failed value and end in the log line below.
  if (!bytes && bytes.error().code == ENOENT) return empty;
  Result<nlohmann::json> value = bytes ? parse(bytes.value()) : Result<nlohmann::json>(bytes.error());
  // The fallback doubles as the expected type: an array found where an object is wanted becomes an
  // error and is then handled like corrupt bytes.
  if (value && value.value().type() != empty.type()) {
    value = Error{kCocoaErrorDomain, kPropertyListReadCorruptError,
                  empty.is_object() ? "not a dictionary" : "not an array"};
  }
  if (!value) {
    logLine("corrupt " + std::string(what) + " file " + path.string() + ", starting empty (" +
            value.error().localizedDescription + ")");
    // The file itself is left as it is; its contents are lost once the caller writes the value
    // back.
    return empty;
  }
  return std::move(value).value();
}

bool writeStoredValue(const std::filesystem::path& path, const nlohmann::json& value, std::optional<mode_t> mode) {
  std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(value);
  // The view points into the vector without copying, so the vector must live until the write
  // returns.
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

}  // namespace

nlohmann::json readDictionaryFile(const std::filesystem::path& path, std::string_view what) {
  return readStoredValue(path, what, nlohmann::json::object(), internal::parseCbor);
}

nlohmann::json readDictionaryFileKeepingSoundEntries(const std::filesystem::path& path, std::string_view what,
                                                     const std::vector<std::string>& collections) {
  // Capturing by reference is sound because the parser runs before readStoredValue returns.
  return readStoredValue(path, what, nlohmann::json::object(), [&](std::string_view bytes) -> Result<nlohmann::json> {
    Result<internal::CborMap> map = internal::parseCborMapKeepingSoundEntries(bytes, collections);
    if (!map) return map.error();
    // Damaged entries cost a log line each, while the rest of the dictionary is kept. When the
    // parser itself fails, the whole file reads as empty.
    for (const std::string& key : map.value().damagedKeys) {
      logLine("damaged entry \"" + key + "\" in " + std::string(what) + " file " + path.string() +
              " (text that is not valid UTF-8), reading it as absent");
    }
    return std::move(map.value().entries);
  });
}

bool writeDictionaryFile(const std::filesystem::path& path, const nlohmann::json& dictionary,
                         std::optional<mode_t> mode) {
  // The type is not checked on writing: an array stored here would read back as an empty
  // dictionary.
  return writeStoredValue(path, dictionary, mode);
}

nlohmann::json readArrayFile(const std::filesystem::path& path, std::string_view what) {
  return readStoredValue(path, what, nlohmann::json::array(), internal::parseCbor);
}

bool writeArrayFile(const std::filesystem::path& path, const nlohmann::json& array, std::optional<mode_t> mode) {
  return writeStoredValue(path, array, mode);
}

}  // namespace foundation
