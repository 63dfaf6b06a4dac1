#include "tools/brenvik-device/BundleInstall.h"

#include <set>
#include <vector>

namespace brenvik_device {
namespace fs = std::filesystem;

namespace {

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (!fs::is_regular_file(b, error)) return false;
  return fs::file_size(a) == fs::file_size(b) && fs::last_write_time(a) == fs::last_write_time(b);
}

// Copies through a temporary file, so a plug-in being replaced is never seen half written.
void copyFile(const fs::path& from, const fs::path& to) {
  fs::path temporary = to;
  temporary += ".installing";
  // A leftover, or a link put there, goes first: the copy never writes through a link.
  fs::remove(temporary);
  fs::copy_file(from, temporary);
  fs::last_write_time(temporary, fs::last_write_time(from));
  fs::rename(temporary, to);
}

}  // namespace

void installBundle(const fs::path& source, const fs::path& target) {
  std::set<fs::path> wanted;
  fs::create_directories(target);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    const fs::path relative = fs::relative(entry.path(), source);
    wanted.insert(relative);
    const fs::path destination = target / relative;
    if (entry.is_directory()) {
      fs::create_directories(destination);
    } else if (entry.is_regular_file() && !sameFile(entry.path(), destination)) {
      copyFile(entry.path(), destination);
    }
  }
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target)) {
    if (!wanted.count(fs::relative(entry.path(), target))) stale.push_back(entry.path());
  }
  for (const fs::path& path : stale) fs::remove_all(path);
}

}  // namespace brenvik_device
