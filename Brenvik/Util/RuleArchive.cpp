/*
 * Installs the rule lists of an encrypted zip through libzip and tells whether an earlier install
 * is complete. openArchive() and acceptedEntries() open the archive and turn entry names into
 * paths below the rules directory. extractEntry() then streams each entry into a staging
 * directory, which one commit puts in place. Errors travel as texts, and an empty optional means
 * success. ruleInstallUnfinished() uses the same opening and filtering but reads no entry's data,
 * so it needs no password.
 */
#include "Brenvik/Util/RuleArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/Hollin/Log.h"
#include "platform/foundation/AtomicDirectoryWriter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"

namespace brenvik {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 2> kUserListFiles = {"block_whiteList.json",
                                                            "block_blackList.json"};

// The archive is only read, so it is discarded: unlike zip_close, this writes nothing and cannot
// fail.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Serves the early exits. The result of zip_fclose is lost here, so extractEntry() closes the
// entry itself when all went well.
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Compares the whole path below the rules directory, so "sub/block_whiteList.json" is not a user
// list.
bool isUserList(std::string_view relativePath) {
  for (std::string_view name : kUserListFiles) {
    if (relativePath == name) return true;
  }
  return false;
}

std::string archiveError(zip_t* archive, std::string_view what) {
  return std::string(what) + ": " + zip_strerror(archive);
}

std::string entryError(zip_file_t* entry, std::string_view name) {
  return "entry " + std::string(name) + ": " + zip_file_strerror(entry);
}

// Streams one entry to `destination`, a new file; the error text on failure. A wrong password, a
// corrupt stream or a failed integrity check all fail here.
std::optional<std::string> extractEntry(zip_t* archive, zip_uint64_t index, std::string_view name,
                                        const fs::path& destination, std::span<char> buffer) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return archiveError(archive, "entry " + std::string(name));
  if (!foundation::createDirectory(destination.parent_path())) {
    return "cannot create " + destination.parent_path().string();
  }
  foundation::FileSystem& files = foundation::FileSystem::current();
  // O_EXCL turns an existing file into an error, so two entries that end up at one path fail
  // instead of one overwriting the other.
  foundation::Result<int> fd = files.openForWriting(destination, O_CREAT | O_EXCL, 0644);
  if (!fd) return fd.error().localizedDescription;
  std::optional<std::string> error;
  for (;;) {
    zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
    // Errors leave the loop rather than the function, so that the descriptor is still closed
    // below.
    if (read < 0) {
      error = entryError(entry.get(), name);
      break;
    }
    if (read == 0) break;
    if (auto written = files.write(fd.value(), std::string_view(buffer.data(), static_cast<size_t>(read))); !written) {
      error = written.error().localizedDescription;
      break;
    }
  }
  // close() comes first in the condition and so runs after an error too; the earlier error is the
  // one kept.
  if (::close(fd.value()) != 0 && !error) error = "cannot write " + destination.string();
  // release() gives up ownership, so the entry is not closed a second time by EntryCloser.
  if (!error && zip_fclose(entry.release()) != 0) error = "entry " + std::string(name) + " is corrupt";
  return error;
}

// `relative` is the path without the "BlockRules/" prefix, `index` finds the entry in the archive
// again, and `size` serves only to work out the progress.
struct Accepted {
  std::string relative;
  zip_uint64_t index;
  zip_uint64_t size;
};

// The archive's entries that belong in the rules directory, or the reason to refuse the archive:
// an entry that is not encrypted could have been put there by anyone.
std::variant<std::vector<Accepted>, std::string> acceptedEntries(zip_t* archive) {
  std::vector<Accepted> accepted;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, i, 0, &stat) != 0) return archiveError(archive, "index");
    // libzip marks in `valid` the fields it has filled, so an entry of unknown encryption is
    // refused like a plain one. This comes before the path check, so even an entry that would be
    // skipped can refuse the archive.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method == ZIP_EM_NONE) {
      return "entry " + std::string(stat.name) + " is not encrypted";
    }
    std::optional<std::string> relative = pathInRulesDirectory(stat.name);
    if (!relative) {
      // Directory entries create nothing; files outside the rules directory are refused.
      if (!std::string_view(stat.name).ends_with('/')) {
        hollin::LLog("Refused rule archive entry outside BlockRules: " + std::string(stat.name));
      }
      continue;
    }
    accepted.push_back({std::move(*relative), static_cast<zip_uint64_t>(i), stat.size});
  }
  return accepted;
}

std::variant<Archive, std::string> openArchive(const fs::path& path) {
  int openError = 0;
  Archive archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (archive) return archive;
  zip_error_t error;
  zip_error_init_with_code(&error, openError);
  // The text is copied before zip_error_fini() releases what the error holds.
  std::string text = "cannot open " + path.string() + ": " + zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// lstat does not follow links, so a symbolic link in a list's place counts as no regular file.
bool isRegularFile(const fs::path& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::optional<std::string> pathInRulesDirectory(std::string_view entryName) {
  // The slash belongs to the prefix, so "BlockRulesX/block_ads.json" does not match.
  const std::string prefix = std::string(kRulesDirectoryName) + "/";
  if (!entryName.starts_with(prefix)) return std::nullopt;
  std::string_view rest = entryName.substr(prefix.size());
  if (rest.empty() || rest.back() == '/') return std::nullopt;  // a directory entry
  // A NUL would cut the name short in C calls, leaving a path other than the one checked here.
  if (rest.find('\\') != std::string_view::npos || rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  size_t start = 0;
  // Checks the path piece by piece. For "sub/list.json" the first slash is at 3, giving "sub";
  // start becomes 4, no further slash is found, and the rest, "list.json", is the last piece.
  for (;;) {
    size_t slash = rest.find('/', start);
    std::string_view component = rest.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::string(rest);
}

std::optional<std::string> unzipRuleArchive(const fs::path& archivePath, const fs::path& container,
                                            const std::string& password,
                                            const std::function<void(double)>& progress) {
  auto opened = openArchive(archivePath);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  // `opened` still owns the archive and has to outlive each use of this pointer.
  zip_t* archive = std::get<Archive>(opened).get();
  // This only stores the password; a wrong one comes to light when an entry is opened or read.
  if (zip_set_default_password(archive, password.c_str()) != 0) return archiveError(archive, "password");
  // The archive has no two entries of one name: it would not have opened.
  auto entries = acceptedEntries(archive);
  if (auto* error = std::get_if<std::string>(&entries)) return *error;
  std::vector<Accepted>& accepted = std::get<std::vector<Accepted>>(entries);

  const fs::path rules = container / kRulesDirectoryName;
  // Done before the sizes are added up, so that skipped lists do not hold the progress below 1.0.
  // A user list that does not exist yet stays in and is installed.
  std::erase_if(accepted, [&](const Accepted& entry) {
    return isUserList(entry.relative) && isRegularFile(rules / entry.relative);
  });
  zip_uint64_t totalBytes = 0;
  for (const Accepted& entry : accepted) totalBytes += entry.size;

  auto writer = foundation::AtomicDirectoryWriter::create(rules);
  if (!writer) return writer.error().localizedDescription;
  const fs::path& staging = writer.value()->staging();
  zip_uint64_t unpackedBytes = 0;
  // One buffer for every entry, left uninitialised: zip_fread fills what it returns.
  constexpr size_t kBufferBytes = 256 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
  for (const Accepted& entry : accepted) {
    if (auto error = extractEntry(archive, entry.index, entry.relative, staging / entry.relative,
                                  std::span(buffer.get(), kBufferBytes))) {
      return error;
    }
    unpackedBytes += entry.size;
    // Sizes of 30 and 10 report 0.75 and then 1.0. If all entries are empty the total is 0, and
    // 1.0 is reported instead of dividing by it.
    if (progress) progress(totalBytes == 0 ? 1.0 : static_cast<double>(unpackedBytes) / totalBytes);
  }
  // Lists the new archive lacks, the outputs and the user's own lists move over with the old files.
  if (foundation::Result<void> committed = writer.value()->commit(); !committed) {
    return committed.error().localizedDescription;
  }
  return std::nullopt;
}

bool ruleInstallUnfinished(const fs::path& archivePath, const fs::path& container) {
  const fs::path rules = container / kRulesDirectoryName;
  // Asked before the archive is opened, so an interrupted install counts even if the archive
  // cannot be read.
  if (foundation::AtomicDirectoryWriter::wasInterrupted(rules)) return true;
  auto opened = openArchive(archivePath);
  if (!std::holds_alternative<Archive>(opened)) return false;
  auto entries = acceptedEntries(std::get<Archive>(opened).get());
  if (!std::holds_alternative<std::vector<Accepted>>(entries)) return false;
  for (const Accepted& entry : std::get<std::vector<Accepted>>(entries)) {
    // Only the presence of a regular file counts; contents are not compared. User lists are
    // included, so a deleted one makes the install unfinished.
    if (!isRegularFile(rules / entry.relative)) return true;
  }
  return false;
}

}  // namespace brenvik
