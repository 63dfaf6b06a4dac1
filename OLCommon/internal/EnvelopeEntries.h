#pragma once

#include <filesystem>

namespace olcommon::internal {

// An entry named as an envelope file that is not a regular file (a symbolic link, a pipe, a
// directory) was not written by the library and can never be posted: it is removed, never
// followed, with a log line. True when the entry was one of those.
bool removeForeignEnvelopeEntry(const std::filesystem::path& path);

}  // namespace olcommon::internal
