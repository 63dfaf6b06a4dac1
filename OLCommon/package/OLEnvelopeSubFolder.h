#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace olcommon {

// The envelope subfolders of the library's directory and the most files each may hold. Any
// thread.
class OLEnvelopeSubFolder {
 public:
  static OLEnvelopeSubFolder& sharedInstance();

  // An empty name is ignored; a second registration replaces the count.
  void setEnvelopeSubFolder(const std::string& name, std::uint64_t maxCount);
  std::optional<std::uint64_t> maxCount(const std::string& name) const;
  // Name to maximum file count.
  std::map<std::string, std::uint64_t> envelopeSubFolderDic() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> subFolders_;  // guarded by mutex_
};

}  // namespace olcommon
