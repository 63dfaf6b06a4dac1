#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace olcommon {

// The library's place in the file system: the hidden directory ".ostrel" in the application's
// Library folder, the names of its stores, the naming of envelope files and the listings of
// waiting envelopes. Directories are made on first use of their getter; listings that fail are
// empty and skip hidden entries. Nothing written here replaces a file. Any thread.
class OLFileUtility {
 public:
  OLFileUtility() = delete;

  static std::filesystem::path ostrelDirectory();
  static std::filesystem::path ostrelStatelessDirectory();  // "stateless": one folder per endpoint
  static std::filesystem::path olStatelessDirectory();      // "olstateless"
  // The parent of the Caches directory: the application's Library folder.
  static std::filesystem::path cacheParentDir();

  static std::filesystem::path uaDBFilePath();
  static std::filesystem::path ucDBFilePath();
  static std::filesystem::path sqliteDBFilePath();
  static std::filesystem::path agManifestPath();
  static std::filesystem::path bgCacheFilePath();
  static std::filesystem::path envelopeFilePath();

  static bool isExistAtPath(const std::filesystem::path& path);
  // One directory; its parent must exist. A failure is logged.
  static bool makeAbsDir(const std::filesystem::path& path);
  // Writes a new file; fails with the file system's error, leaving what is there as it is, when
  // something is at the path already (EEXIST, even when another writer got there a moment before).
  static foundation::Result<void> saveData(std::string_view data, const std::filesystem::path& path);
  // True when something was there and is gone; what is there and cannot be removed is logged.
  static bool removeFile(const std::filesystem::path& path);
  // Full paths of the entries, sorted by name.
  static std::vector<std::filesystem::path> itemsInAbsDir(const std::filesystem::path& directory);
  // Files whose name ends with the suffix; every entry when it is empty.
  static std::vector<std::filesystem::path> itemsInDir(const std::filesystem::path& directory,
                                                       std::string_view validSuffix);
  // Oldest first by creation time in whole seconds; files made in the same second by name.
  static void sortFileWithCreatedTime(std::vector<std::filesystem::path>& paths);

  // Envelope files waiting in the hidden directory, or in one of its subfolders. An entry of an
  // envelope's name that is not a regular file is removed with a log line, never listed.
  static std::vector<std::filesystem::path> envelopeFiles();
  static std::vector<std::filesystem::path> envelopeFilesWithSubFolder(const std::string& subFolder);
  // hidden directory / PREFIX_TS_envelope.log
  static std::filesystem::path generateEnvelopeNamePrefix(std::string_view prefix, std::uint64_t ts);
  // The same in the subfolder, which is made when missing; nothing for an empty name.
  static std::optional<std::filesystem::path> generateEnvelopeNamePrefixWithSubFolder(std::string_view prefix,
                                                                                      std::uint64_t ts,
                                                                                      const std::string& subFolder);
  // "olstateless" / BASE64(PATH)_PREFIX_TS_envelope.log
  static std::filesystem::path generateEnvelopeNamePrefixWithPathURL(std::string_view prefix, std::uint64_t ts,
                                                                     std::string_view pathURL);
  // "stateless" / component, made when missing.
  static std::filesystem::path statelessDirWithEncodeURL(const std::string& component);
  // Every waiting stateless envelope: those of "olstateless", then those of each endpoint folder
  // of "stateless"; a folder without any is removed.
  static std::vector<std::filesystem::path> statelessEnvelopeFile();
};

inline constexpr std::string_view kEnvelopeFileSuffix = "_envelope.log";

}  // namespace olcommon
