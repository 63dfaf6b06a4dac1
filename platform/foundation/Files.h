#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

// File operations with the platform's semantics. Bytes travel in std::string. Every change goes
// through FileSystem::current() and never follows a symbolic link in a path's last component.
namespace foundation {

// Writes `bytes` to a temporary file in the same directory and renames it over `path`, so that a
// reader sees the old contents or the new ones, never a mix. The file gets `mode` when it is
// given; otherwise an existing file keeps its mode. On failure the old file is untouched and no
// temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt);

// As writeFileAtomically, but the bytes are on the disk (fsync) before they replace the file: after
// the machine stops, too, `path` holds the old bytes or the new ones.
bool writeFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` as a new file at `path`: into a temporary file beside it first, which then takes
// the name only if nothing has it. A reader never sees part of the file, and a file already there,
// even one a racing writer has just made, is never replaced (the error is then EEXIST). No
// temporary file is left behind.
Result<void> writeNewFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Replaces the contents of `path` in place (a failure part-way can leave a truncated file).
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or nothing when it is missing, a directory or unreadable. Follows links: for
// files the user names and the bundle's resources.
std::optional<std::string> readFile(const std::filesystem::path& path);
// The same, with the reason when it cannot be read (the errno value and its text).
Result<std::string> readFileOrError(const std::filesystem::path& path);

// A file the device or the app stored: the whole of it when it is a regular file. A symbolic
// link, a pipe or a device in its place is an error (ELOOP or EINVAL), as is a missing file
// (ENOENT), without ever opening what a link points to.
Result<std::string> readStoredFile(const std::filesystem::path& path);

bool fileExists(const std::filesystem::path& path);

// Creates the directory and any missing parents. True when the directory exists afterwards.
bool createDirectory(const std::filesystem::path& path);

// Removes a file or a whole directory tree, links inside it removed and never followed. False
// when nothing was there or it could not all be removed.
bool removeItem(const std::filesystem::path& path);

// Whether a file name is one of the temporary files that atomic writes make beside their target.
bool isTemporaryFileName(std::string_view name);

// Removes what interrupted atomic writes left in `directory` (not in its subdirectories). Only
// for directories no other writer is using at the same time.
void removeTemporaryFiles(const std::filesystem::path& directory);

// Every file and directory below `directory`, as relative paths with '/' separators, sorted.
// Symbolic links are listed but not followed. Nothing when `directory` is not a readable directory.
std::optional<std::vector<std::string>> subpathsOfDirectory(const std::filesystem::path& directory);

// Copies a file or a directory tree to `to`, which must not exist yet. The copy appears at `to`
// complete or not at all.
bool copyItem(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace foundation
