#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace foundation {

// A dictionary (or an array) of values kept in one file, as the persisted stores (user defaults,
// the key-value store) hold it. The file is CBOR: unlike JSON text it keeps byte strings and the
// kinds of numbers (integer, floating point, Boolean) exactly.

// The stored dictionary. A missing file gives an empty one; so does a corrupt file (text that is
// not valid UTF-8 included) or a link, pipe or device in its place, after one line in the log:
// "corrupt <what> file <path>, starting empty (<why>)". The link's target is never read.
nlohmann::json readDictionaryFile(const std::filesystem::path& path, std::string_view what);

// The same, but an entry whose key or value holds text that is not valid UTF-8 is left out, after
// a line "damaged entry "<key>" in <what> file <path> (...), reading it as absent", and the other
// entries stay: for stores where one damaged value must not cost the rest. The entries of an array
// or dictionary stored under a key named in `collections` are weighed one by one, and named
// "<key>[<index>]" or "<key>/<inner key>".
nlohmann::json readDictionaryFileKeepingSoundEntries(const std::filesystem::path& path, std::string_view what,
                                                     const std::vector<std::string>& collections = {});

// Replaces the file atomically, with the mode of Files.h's writeFileAtomically. False when it could
// not be written; the old file then stays.
bool writeDictionaryFile(const std::filesystem::path& path, const nlohmann::json& dictionary,
                         std::optional<mode_t> mode = std::nullopt);

// The same for a file that holds an array: an empty array when it is missing, corrupt or holds
// anything but an array (a line in the log but for a missing file).
nlohmann::json readArrayFile(const std::filesystem::path& path, std::string_view what);
bool writeArrayFile(const std::filesystem::path& path, const nlohmann::json& array,
                    std::optional<mode_t> mode = std::nullopt);

}  // namespace foundation
