/*
 * Builds the paths of the library's files and folders, and lists, names, dates and removes what
 * lies in them. Folder getters make their directory on first use and remember this in the current
 * context's caches, and the other paths are built on top of these getters. Envelope listings pass
 * through one filter that recognises files by their suffix, so the naming methods and the listings
 * must agree on it. File system errors come back as empty lists, false or error results, some of
 * them with a log line.
 */
#include "OLCommon/OLFileUtility.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/EnvelopeEntries.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

constexpr const char* kHiddenDirectory = ".ostrel";

// Logs when there is no directory at `path` after an attempt to make it.
void checkDirectoryMade(const fs::path& path, std::string_view why) {
  // Looks at the directory itself, so an attempt that failed because the directory was already
  // there logs nothing.
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) return;
  logLiteral(kLogComponentCommon, kLogFlagError, "The directory %@ could not be made: %@", path.filename().string(),
             std::string(why));
}

// `path`, made once for the process when it is missing.
fs::path directoryMadeOnce(std::once_flag internal::UtilsCaches::*once, const fs::path& path) {
  // The flag is chosen by a pointer to member, one per directory, and lives in the current
  // context. After the first call the directory is not checked again, so one deleted later is not
  // remade, and the path is returned even when making it failed.
  std::call_once(LibraryContext::current().utilsCaches().*once, [&] {
    std::error_code error;
    if (!fs::is_directory(path, error)) OLFileUtility::makeAbsDir(path);
  });
  return path;
}

// Seconds since 1970 when the file was made; its last change where the file system keeps no
// creation time.
std::int64_t creationSecond(const fs::path& path) {
  // Reads the entry itself and not the target of a link. A failure gives 0, which sorts such a
  // path before all files dated after 1970.
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &status) != 0) return 0;
  // The mask tells which times were really filled in; without this test a missing creation time
  // would be read as 0.
  return (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec;
}

// The envelope files of the folder; an entry of an envelope's name that is no regular file goes.
std::vector<fs::path> envelopesIn(const fs::path& directory) {
  std::vector<fs::path> files;
  for (fs::path& item : OLFileUtility::itemsInAbsDir(directory)) {
    // The suffix is tested first because the next step may remove the entry; files with other
    // names must never reach it.
    if (!item.filename().string().ends_with(kEnvelopeFileSuffix)) continue;
    if (!internal::removeForeignEnvelopeEntry(item)) files.push_back(std::move(item));
  }
  return files;
}

}  // namespace

fs::path OLFileUtility::cacheParentDir() { return LibraryContext::current().device().cachesPath().parent_path(); }

fs::path OLFileUtility::ostrelDirectory() {
  return directoryMadeOnce(&internal::UtilsCaches::ostrelDirectoryOnce, cacheParentDir() / kHiddenDirectory);
}

fs::path OLFileUtility::ostrelStatelessDirectory() {
  // ostrelDirectory() is evaluated first and makes the parent, which is needed because makeAbsDir
  // makes one level only.
  return directoryMadeOnce(&internal::UtilsCaches::statelessDirectoryOnce, ostrelDirectory() / "stateless");
}

fs::path OLFileUtility::olStatelessDirectory() {
  return directoryMadeOnce(&internal::UtilsCaches::olStatelessDirectoryOnce, ostrelDirectory() / "olstateless");
}

fs::path OLFileUtility::uaDBFilePath() { return ostrelDirectory() / "ua.db"; }

fs::path OLFileUtility::ucDBFilePath() { return ostrelDirectory() / "uc.db"; }

fs::path OLFileUtility::sqliteDBFilePath() { return ostrelDirectory() / "cache.db"; }

fs::path OLFileUtility::agManifestPath() { return ostrelDirectory() / "agmanifest.plist"; }

fs::path OLFileUtility::bgCacheFilePath() {
  return ostrelDirectory() / ("." + OLUtils::appPackageNameString() + "_ostrelbgCache.plist");
}

// This name ends like an envelope file, but its leading dot makes itemsInDir skip it, so
// envelopeFiles() neither lists nor removes it.
fs::path OLFileUtility::envelopeFilePath() {
  return ostrelDirectory() / ("." + OLUtils::appPackageNameString() + "_ostrel_envelope.log");
}

bool OLFileUtility::isExistAtPath(const fs::path& path) { return foundation::fileExists(path); }

bool OLFileUtility::makeAbsDir(const fs::path& path) {
  foundation::Result<void> made = foundation::FileSystem::current().makeDirectory(path);
  // The result tells whether this call succeeded, while the log line depends on whether a
  // directory is there afterwards: when another thread made it first, the answer is false but
  // nothing is logged.
  if (!made) checkDirectoryMade(path, made.error().localizedDescription);
  return made.ok();
}

foundation::Result<void> OLFileUtility::saveData(std::string_view data, const fs::path& path) {
  return foundation::writeNewFileAtomically(path, data);
}

bool OLFileUtility::removeFile(const fs::path& path) {
  std::error_code error;
  // Looks at the entry itself, so a link whose target is gone still counts as something to remove.
  if (!fs::exists(fs::symlink_status(path, error))) return false;
  if (foundation::removeItem(path)) return true;
  logLiteral(kLogComponentCommon, kLogFlagError, "%@ could not be removed.", path.filename().string());
  return false;
}

std::vector<fs::path> OLFileUtility::itemsInAbsDir(const fs::path& directory) { return itemsInDir(directory, ""); }

std::vector<fs::path> OLFileUtility::itemsInDir(const fs::path& directory, std::string_view validSuffix) {
  std::vector<fs::path> items;
  if (directory.empty()) return items;
  std::error_code error;
  // The overloads with an error code do not throw, so a folder that is missing or cannot be read
  // gives an empty list.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    std::error_code kindError;
    // Folders are left out only when a suffix is asked for. With an empty suffix they stay, which
    // statelessEnvelopeFile needs to find the endpoint folders.
    if (!validSuffix.empty() && (!name.ends_with(validSuffix) || it->is_directory(kindError))) continue;
    items.push_back(it->path());
  }
  // A directory is read in no particular order; sorting makes the result repeatable.
  std::sort(items.begin(), items.end());
  return items;
}

void OLFileUtility::sortFileWithCreatedTime(std::vector<fs::path>& paths) {
  std::vector<std::pair<std::int64_t, fs::path>> dated;
  dated.reserve(paths.size());
  // Each file is dated once, not at every comparison. std::move is only a cast here, and the path
  // is moved after creationSecond has read it.
  for (fs::path& path : paths) dated.emplace_back(creationSecond(path), std::move(path));
  // Pairs compare the second first and then the path: (5, b), (5, a), (3, c) become c, a, b.
  std::sort(dated.begin(), dated.end());
  paths.clear();
  for (auto& [second, path] : dated) paths.push_back(std::move(path));
}

std::vector<fs::path> OLFileUtility::envelopeFiles() { return envelopesIn(ostrelDirectory()); }

std::vector<fs::path> OLFileUtility::envelopeFilesWithSubFolder(const std::string& subFolder) {
  // Joining an empty name would lead back to the hidden directory itself and list its envelopes as
  // those of a subfolder.
  if (subFolder.empty()) return {};
  return envelopesIn(ostrelDirectory() / subFolder);
}

// Only builds the name and writes nothing: prefix "a" and ts 7 give "a_7_envelope.log". The same
// prefix and ts give the same path, which saveData refuses when it is taken.
fs::path OLFileUtility::generateEnvelopeNamePrefix(std::string_view prefix, std::uint64_t ts) {
  return ostrelDirectory() / (std::string(prefix) + "_" + std::to_string(ts) + std::string(kEnvelopeFileSuffix));
}

std::optional<fs::path> OLFileUtility::generateEnvelopeNamePrefixWithSubFolder(std::string_view prefix, std::uint64_t ts,
                                                                             const std::string& subFolder) {
  if (subFolder.empty()) return std::nullopt;
  const fs::path folder = ostrelDirectory() / subFolder;
  std::error_code error;
  // A failure is logged, but the path is still returned; the caller learns of it when saving the
  // file fails.
  if (!fs::is_directory(folder, error) && !foundation::createDirectory(folder)) {
    checkDirectoryMade(folder, "it or a folder above it cannot be made");
  }
  return folder / (std::string(prefix) + "_" + std::to_string(ts) + std::string(kEnvelopeFileSuffix));
}

fs::path OLFileUtility::generateEnvelopeNamePrefixWithPathURL(std::string_view prefix, std::uint64_t ts,
                                                             std::string_view pathURL) {
  return olStatelessDirectory() / (OLUtils::encodeBase64(pathURL) + "_" + std::string(prefix) + "_" +
                                   std::to_string(ts) + std::string(kEnvelopeFileSuffix));
}

fs::path OLFileUtility::statelessDirWithEncodeURL(const std::string& component) {
  const fs::path folder = ostrelStatelessDirectory() / component;
  // Any entry of that name counts as present, so a plain file there is left alone and its path
  // returned.
  if (!isExistAtPath(folder)) makeAbsDir(folder);
  return folder;
}

std::vector<fs::path> OLFileUtility::statelessEnvelopeFile() {
  std::vector<fs::path> files;
  // Only a starting capacity; the list may grow beyond it.
  files.reserve(10);
  for (fs::path& file : envelopesIn(olStatelessDirectory())) files.push_back(std::move(file));
  for (const fs::path& folder : itemsInAbsDir(ostrelStatelessDirectory())) {
    std::error_code error;
    // Stray files are passed over, and so are links to folders, since the link itself is examined.
    if (!fs::is_directory(fs::symlink_status(folder, error))) continue;
    std::vector<fs::path> waiting = envelopesIn(folder);
    // Nothing waits in this folder, so it is removed; statelessDirWithEncodeURL makes it again
    // when it is next asked for.
    if (waiting.empty()) removeFile(folder);
    for (fs::path& file : waiting) files.push_back(std::move(file));
  }
  // The order is by folder and name, not by age; a caller that needs the oldest first has to use
  // sortFileWithCreatedTime.
  return files;
}

}  // namespace olcommon
