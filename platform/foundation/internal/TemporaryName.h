#pragma once

#include <filesystem>
#include <string_view>

namespace foundation::internal {

// ".<name>.tmp-XXXXXX" beside `path`, with six random letters and digits: where an atomic write
// puts its new contents before they replace the file.
std::filesystem::path temporarySibling(const std::filesystem::path& path);

// Whether `name` has the form temporarySibling gives.
bool isTemporaryName(std::string_view name);

// Removes the temporary file of a write that did not finish. A failure goes to the log: the file
// then waits for removeTemporaryFiles (Files.h).
void removeTemporaryFile(const std::filesystem::path& path);

}  // namespace foundation::internal
