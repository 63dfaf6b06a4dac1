/*
 * Builds hidden scratch names next to a target path and recognises names of that shape by the same
 * marker, length and alphabet, so a change to one of those constants changes both what is made and
 * what is matched.
 */
#include "platform/foundation/internal/TemporaryName.h"

#include <mutex>
#include <random>
#include <string>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"

namespace foundation::internal {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kMarker = ".tmp-";
constexpr size_t kRandomLength = 6;

}  // namespace

std::filesystem::path temporarySibling(const std::filesystem::path& path) {
  static std::mutex mutex;
  // One generator serves the whole process, so draws happen under the lock.
  static std::mt19937_64 generator{std::random_device{}()};
  std::string name = "." + path.filename().string() + std::string(kMarker);
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  for (size_t i = 0; i < kRandomLength; ++i) name += kAlphabet[pick(generator)];
  return path.parent_path() / name;
}

bool isTemporaryName(std::string_view name) {
  const size_t suffix = kMarker.size() + kRandomLength;
  // The suffix takes 5 + 6 = 11 characters, so ".a.tmp-Ab3dE9" (13) is long enough, while
  // ".tmp-Ab3dE9" (11) has no file name.
  if (name.size() <= suffix + 1 || name.front() != '.') return false;
  if (name.substr(name.size() - suffix, kMarker.size()) != kMarker) return false;
  return name.substr(name.size() - kRandomLength).find_first_not_of(kAlphabet) == std::string_view::npos;
}

void removeTemporaryFile(const std::filesystem::path& path) {
  if (Result<void> removed = FileSystem::current().remove(path); !removed) {
    logLine("cannot remove the temporary file '" + path.string() + "': " + removed.error().localizedDescription);
  }
}

}  // namespace foundation::internal
