#include "Brenvik/Util/RuleArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/Hollin/Log.h"
#include "platform/foundation/Files.h"

namespace brenvik {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 2> kUserListFiles = {"block_whiteList.json",
                                                            "block_blackList.json"};

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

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

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Streams one entry to `destination`; the error text on failure. A wrong password, a corrupt
// stream or a failed integrity check all fail here.
std::optional<std::string> extractEntry(zip_t* archive, zip_uint64_t index, std::string_view name,
                                        const fs::path& destination) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return archiveError(archive, "entry " + std::string(name));
  if (!foundation::createDirectory(destination.parent_path())) {
    return "cannot create " + destination.parent_path().string();
  }
  int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + destination.string();
  std::vector<char> buffer(256 * 1024);
  std::optional<std::string> error;
  for (;;) {
    zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (read < 0) {
      error = entryError(entry.get(), name);
      break;
    }
    if (read == 0) break;
    if (!writeAll(fd, buffer.data(), static_cast<size_t>(read))) {
      error = "cannot write " + destination.string();
      break;
    }
  }
  if (::close(fd) != 0 && !error) error = "cannot write " + destination.string();
  if (!error && zip_fclose(entry.release()) != 0) error = "entry " + std::string(name) + " is corrupt";
  return error;
}

}  // namespace

std::optional<std::string> pathInRulesDirectory(std::string_view entryName) {
  const std::string prefix = std::string(kRulesDirectoryName) + "/";
  if (!entryName.starts_with(prefix)) return std::nullopt;
  std::string_view rest = entryName.substr(prefix.size());
  if (rest.empty() || rest.back() == '/') return std::nullopt;  // a directory entry
  if (rest.find('\\') != std::string_view::npos || rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  size_t start = 0;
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
  int openError = 0;
  Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    std::string text = "cannot open " + archivePath.string() + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  if (zip_set_default_password(archive.get(), password.c_str()) != 0) {
    return archiveError(archive.get(), "password");
  }

  const fs::path rules = container / kRulesDirectoryName;
  const fs::path staging = container / (std::string(kRulesDirectoryName) + ".unpacking");
  foundation::removeItem(staging);
  struct StagingRemover {
    const fs::path& path;
    ~StagingRemover() { foundation::removeItem(path); }
  } stagingRemover{staging};

  // The archive has no two entries of one name: the archive would not have opened.
  struct Accepted {
    std::string relative;
    zip_uint64_t index;
    zip_uint64_t size;
  };
  std::vector<Accepted> accepted;
  zip_uint64_t totalBytes = 0;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0) return archiveError(archive.get(), "index");
    std::optional<std::string> relative = pathInRulesDirectory(stat.name);
    if (!relative) {
      // Directory entries create nothing; files outside the rules directory are refused.
      if (!std::string_view(stat.name).ends_with('/')) {
        hollin::LLog("Refused rule archive entry outside BlockRules: " + std::string(stat.name));
      }
      continue;
    }
    if (isUserList(*relative) && foundation::fileExists(rules / *relative)) continue;
    accepted.push_back({std::move(*relative), static_cast<zip_uint64_t>(i), stat.size});
    totalBytes += stat.size;
  }

  zip_uint64_t unpackedBytes = 0;
  for (const Accepted& entry : accepted) {
    if (auto error = extractEntry(archive.get(), entry.index, entry.relative, staging / entry.relative)) {
      return error;
    }
    unpackedBytes += entry.size;
    if (progress) progress(totalBytes == 0 ? 1.0 : static_cast<double>(unpackedBytes) / totalBytes);
  }

  for (const Accepted& entry : accepted) {
    const std::string& relative = entry.relative;
    const fs::path target = rules / relative;
    if (!foundation::createDirectory(target.parent_path())) return "cannot create " + target.parent_path().string();
    std::error_code error;
    fs::rename(staging / relative, target, error);
    if (error) return "cannot move " + relative + " into place: " + error.message();
  }
  return std::nullopt;
}

}  // namespace brenvik
