/*
 * Reads a whole file into a new provider; a missing path and a failed read both give nullptr.
 */
#include "platform/extension/NSItemProvider.h"

#include "platform/foundation/Files.h"

namespace extension {

std::shared_ptr<NSItemProvider> NSItemProvider::contentsOf(const std::optional<std::filesystem::path>& url) {
  if (!url) return nullptr;
  std::optional<std::string> data = foundation::readFile(*url);
  if (!data) return nullptr;
  return std::make_shared<NSItemProvider>(std::move(*data));
}

}  // namespace extension
