/*
 * Turns raw kernel figures into bytes, seconds and a yes or no. For process files, readSmallFile
 * loads the text and numberAfter picks one labelled number; the disk and memory totals come from
 * system calls instead. Conversions to bytes go through multiplyFits, so a result too large for 64
 * bits becomes nothing instead of a wrapped number.
 */
#include "OLCommon/internal/ProcFacts.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

namespace olcommon::internal {
namespace {

// Kernel process files are small; anything longer is not one.
constexpr std::size_t kMaxProcFileBytes = 1 << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[4096];
  // A short last read sets the fail state but still delivers bytes, which gcount reveals: 5000
  // bytes arrive as 4096, then 904, then 0. Reading to the end matters because process files
  // commonly report a size of 0.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Checked after every chunk, so the text never exceeds the limit by more than one chunk.
    if (text.size() > kMaxProcFileBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

// The first whole number after the line that starts with `label` (up to its end), when the line
// is there and the number fits.
std::optional<std::uint64_t> numberAfter(std::string_view text, std::string_view label) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a line break.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(label)) continue;
    line.remove_prefix(label.size());
    const std::size_t digits = line.find_first_not_of(" \t");
    // The first line with the label decides: if its number is missing or malformed, later lines
    // are not tried.
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const char* first = line.data() + digits;
    const char* last = line.data() + line.size();
    auto [end_of_number, error] = std::from_chars(first, last, value);
    // "2048 kB" gives 2048, while "2048kB", "-1" and a number beyond 64 bits give nothing.
    if (error != std::errc() || (end_of_number != last && *end_of_number != ' ' && *end_of_number != '\t')) {
      return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

// On overflow `product` holds the wrapped value, so callers must not use it after false.
bool multiplyFits(std::uint64_t a, std::uint64_t b, std::uint64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

}  // namespace

std::optional<DiskSpace> diskSpaceOf(const std::filesystem::path& path) {
  struct statvfs facts{};
  if (::statvfs(path.c_str(), &facts) != 0) return std::nullopt;
  DiskSpace space;
  // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. f_bavail leaves
  // out the blocks reserved for privileged users.
  if (!multiplyFits(facts.f_blocks, facts.f_frsize, space.total) ||
      !multiplyFits(facts.f_bavail, facts.f_frsize, space.free)) {
    return std::nullopt;
  }
  return space;
}

std::optional<std::uint64_t> physicalMemory() {
  struct sysinfo facts{};
  if (::sysinfo(&facts) != 0) return std::nullopt;
  std::uint64_t bytes = 0;
  // totalram counts units of mem_unit bytes, not bytes.
  if (!multiplyFits(facts.totalram, facts.mem_unit, bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::uint64_t> freeAndInactiveMemory(const std::filesystem::path& meminfo) {
  std::optional<std::string> text = readSmallFile(meminfo);
  if (!text) return std::nullopt;
  std::optional<std::uint64_t> freeKB = numberAfter(*text, "MemFree:");
  // The colon keeps "Inactive(anon):" and "Inactive(file):" from matching.
  std::optional<std::uint64_t> inactiveKB = numberAfter(*text, "Inactive:");
  std::uint64_t bytes = 0;
  // The sum is tested by subtraction before it is formed, since unsigned addition would wrap
  // unnoticed. 2000 kB free and 3000 kB inactive give 5120000 bytes.
  if (!freeKB || !inactiveKB || *freeKB > std::numeric_limits<std::uint64_t>::max() - *inactiveKB ||
      !multiplyFits(*freeKB + *inactiveKB, 1024, bytes)) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<BootTime> bootTime(const std::filesystem::path& stat) {
  std::optional<std::string> text = readSmallFile(stat);
  if (!text) return std::nullopt;
  std::optional<std::uint64_t> seconds = numberAfter(*text, "btime");
  // The range is tested before the cast, so the signed seconds cannot turn negative.
  if (!seconds || *seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return BootTime{static_cast<std::int64_t>(*seconds), 0};
}

std::optional<bool> tracerAttached(const std::filesystem::path& status) {
  std::optional<std::string> text = readSmallFile(status);
  if (!text) return std::nullopt;
  std::optional<std::uint64_t> tracer = numberAfter(*text, "TracerPid:");
  if (!tracer) return std::nullopt;
  // Process 0 stands for no tracer. An unreadable file gives nothing, which callers must keep
  // apart from false.
  return *tracer != 0;
}

}  // namespace olcommon::internal
