#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace objc {
class Object;
}
namespace olcommon {
class OLInternalUtil;
class OLLocation;
}  // namespace olcommon

namespace olcommon::internal {

// What the utilities keep for the process: values computed once, identifiers kept once found, the
// module flags, and whether the library's directories have been made.
struct UtilsCaches {
  std::mutex mutex;
  std::string idfa;            // guarded by mutex; kept once non-empty
  std::string olfa;            // guarded by mutex; kept once non-empty
  std::string openUDIDString;  // guarded by mutex; kept once non-empty
  std::optional<std::string> openUDIDValue;  // the identifier module's answer; guarded by mutex

  std::mutex flagsMutex;
  std::string componentFlags;  // guarded by flagsMutex

  std::once_flag jailbreakOnce;
  bool jailbroken = false;
  std::once_flag processNameOnce;
  std::string processName;
  std::once_flag telephonyOnce;
  std::shared_ptr<objc::Object> telephonyInfo;
  // The device probes' shared instances.
  std::once_flag internalUtilOnce;
  std::shared_ptr<OLInternalUtil> internalUtil;
  std::once_flag locationOnce;
  std::shared_ptr<OLLocation> location;

  std::once_flag ostrelDirectoryOnce;
  std::once_flag statelessDirectoryOnce;
  std::once_flag olStatelessDirectoryOnce;
  std::once_flag configDirectoryOnce;
};

}  // namespace olcommon::internal
