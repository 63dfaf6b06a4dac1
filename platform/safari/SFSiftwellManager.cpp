/*
 * Takes reload and state requests for content blockers, runs each as a task on the global queue
 * and hands the outcome to the caller's completion there. The settings are opened for the current
 * device before queueing and copied into the task, so a later change of the current device does
 * not redirect it.
 */
#include "platform/safari/SFSiftwellManager.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/safari/ContentBlockerLoading.h"
#include "platform/safari/SafariSettings.h"

namespace safari {

foundation::Error sfError(SFErrorCode code) {
  const long value = static_cast<long>(code);
  // The code is repeated in the text: noAttachmentFound, which is 2, ends it with "(SFErrorDomain
  // error 2.)".
  return {SFErrorDomain, value,
          "The operation couldn\u2019t be completed. (" + std::string(SFErrorDomain) + " error " +
              std::to_string(value) + ".)"};
}

void SFSiftwellManager::reloadSiftwell(const std::string& bundleIdentifier, ReloadCompletion completion) {
  SafariSettings settings(device::Device::current());
  dispatch::Queue::global()->async([settings, bundleIdentifier, completion = std::move(completion)]() mutable {
    std::optional<foundation::Error> error = loadContentBlockerRules(settings, bundleIdentifier);
    if (completion) completion(std::move(error));
  });
}

void SFSiftwellManager::getStateOfSiftwell(const std::string& bundleIdentifier, StateCompletion completion) {
  SafariSettings settings(device::Device::current());
  dispatch::Queue::global()->async([settings, bundleIdentifier, completion = std::move(completion)] {
    std::optional<ContentBlockerStatus> status = settings.contentBlocker(bundleIdentifier);
    if (!completion) return;
    if (status) {
      // Exactly one of the two arguments is set, so a caller can test either.
      completion(SFSiftwellState(status->enabled), std::nullopt);
    } else {
      completion(std::nullopt, sfError(SFErrorCode::noExtensionFound));
    }
  });
}

}  // namespace safari
