/*
 * Keeps the file limit of each registered envelope subfolder in one registry held by the library
 * context. Registration and lookups share a mutex, and lookups return copies, so a caller can walk
 * the map while another thread registers a name.
 */
#include "OLCommon/package/OLEnvelopeSubFolder.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/internal/EnvelopeLayer.h"

namespace olcommon {

OLEnvelopeSubFolder& OLEnvelopeSubFolder::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.subFoldersOnce, layer.subFolders, [] { return std::make_unique<OLEnvelopeSubFolder>(); });
}

void OLEnvelopeSubFolder::setEnvelopeSubFolder(const std::string& name, std::uint64_t maxCount) {
  if (name.empty()) return;
  std::lock_guard lock(mutex_);
  subFolders_[name] = maxCount;
}

std::optional<std::uint64_t> OLEnvelopeSubFolder::maxCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = subFolders_.find(name);
  // Nothing means an unregistered name, which differs from a registered limit of 0.
  if (found == subFolders_.end()) return std::nullopt;
  return found->second;
}

std::map<std::string, std::uint64_t> OLEnvelopeSubFolder::envelopeSubFolderDic() const {
  std::lock_guard lock(mutex_);
  return subFolders_;
}

}  // namespace olcommon
