#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace safari {

inline constexpr const char* SFErrorDomain = "SFErrorDomain";

enum class SFErrorCode : long {
  noExtensionFound = 1,
  noAttachmentFound = 2,
  loadingInterrupted = 3,
};

// The error Safari's services answer with, described as the platform describes it.
foundation::Error sfError(SFErrorCode code);

// A content blocker's state in Safari's settings.
class SFSiftwellState {
 public:
  explicit SFSiftwellState(bool enabled) : enabled_(enabled) {}
  bool isEnabled() const { return enabled_; }

 private:
  bool enabled_;
};

// Safari's services for the application's content blockers. Both requests answer on the device's
// global queue; callers hop to the main queue themselves.
//
//   safari::SFSiftwellManager::reloadSiftwell("com.Mirrowan.Brenvik.Siftwell",
//       [](std::optional<foundation::Error> error) { ... });
//   safari::SFSiftwellManager::getStateOfSiftwell("com.Mirrowan.Brenvik.Siftwell",
//       [](std::optional<safari::SFSiftwellState> state, std::optional<foundation::Error> error) { ... });
class SFSiftwellManager {
 public:
  using ReloadCompletion = std::function<void(std::optional<foundation::Error>)>;
  using StateCompletion = std::function<void(std::optional<SFSiftwellState>, std::optional<foundation::Error>)>;

  // Runs the content blocker's extension, compiles the rule file it attaches and keeps the result
  // (rule count or error) in Safari's settings. Errors: noExtensionFound for an identifier that is
  // no content blocker of the main bundle, loadingInterrupted when the extension cannot be loaded or
  // does not complete its request, noAttachmentFound when it attaches nothing, and the compiler's
  // error for rules Safari refuses.
  static void reloadSiftwell(const std::string& bundleIdentifier, ReloadCompletion completion);
  // The state from Safari's settings, or noExtensionFound.
  static void getStateOfSiftwell(const std::string& bundleIdentifier, StateCompletion completion);
};

}  // namespace safari
