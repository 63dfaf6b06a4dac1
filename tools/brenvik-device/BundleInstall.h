#pragma once

#include <filesystem>

namespace brenvik_device {

// Installs (or updates) the bundle at `source` as `target`: copies the files that are new or
// changed, and removes those the bundle no longer has. Throws std::filesystem::filesystem_error.
void installBundle(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace brenvik_device
