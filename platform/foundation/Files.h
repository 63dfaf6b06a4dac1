#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File operations with the platform's semantics. Bytes travel in std::string.
namespace foundation {

// Writes `bytes` to a temporary file in the same directory and renames it over `path`, so that a
// reader sees the old contents or the new ones, never a mix. On failure the old file is untouched
// and no temporary file is left behind. The new file gets `permissions`.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t permissions = 0644);

// Replaces the contents of `path` in place (a failure part-way can leave a truncated file).
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or nothing when it is missing, a directory or unreadable.
std::optional<std::string> readFile(const std::filesystem::path& path);

bool fileExists(const std::filesystem::path& path);

// Creates the directory and any missing parents. True when the directory exists afterwards.
bool createDirectory(const std::filesystem::path& path);

// Removes a file or a whole directory tree. False when nothing was there or it could not be removed.
bool removeItem(const std::filesystem::path& path);

// Every file and directory below `directory`, as relative paths with '/' separators, sorted.
// Symbolic links are listed but not followed. Nothing when `directory` is not a readable directory.
std::optional<std::vector<std::string>> subpathsOfDirectory(const std::filesystem::path& directory);

// Copies a file or a directory tree to `to`, which must not exist yet. The copy appears at `to`
// complete or not at all.
bool copyItem(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace foundation
