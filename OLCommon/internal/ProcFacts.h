#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// Facts of the machine and the process, read from Linux: the kernel's process files, statvfs and
// sysinfo. Each answers nothing when its source cannot be read or makes no sense; none throws.
// Any thread.
namespace olcommon::internal {

struct DiskSpace {
  std::uint64_t total = 0;  // bytes
  std::uint64_t free = 0;   // bytes available to the process
};

struct BootTime {
  std::int64_t seconds = 0;
  std::int64_t microseconds = 0;
};

// The file system that holds `path`.
std::optional<DiskSpace> diskSpaceOf(const std::filesystem::path& path);
// Physical memory in bytes.
std::optional<std::uint64_t> physicalMemory();
// Free plus inactive memory in bytes, from a meminfo file ("MemFree" and "Inactive", in kB).
std::optional<std::uint64_t> freeAndInactiveMemory(const std::filesystem::path& meminfo = "/proc/meminfo");
// The boot time from a stat file's "btime" line (whole seconds).
std::optional<BootTime> bootTime(const std::filesystem::path& stat = "/proc/stat");
// Whether a tracer (a debugger) is attached, from a status file's "TracerPid" line.
std::optional<bool> tracerAttached(const std::filesystem::path& status = "/proc/self/status");

}  // namespace olcommon::internal
