/*
 * Takes events from callers and runs them one after another on a serial queue. sendEvent hands an
 * event to dispatchEvent, which queues a block that ends in run. There the sending component is
 * first added to the shared list, then the type decides whether the event goes to the core's own
 * functions or back to the component. The list has its own mutex because it can also be read and
 * replaced from outside the queue.
 */
#include "OLCommon/OLWorkDispatch.h"

#include <algorithm>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/CoreEvents.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {

OLWorkDispatch::OLWorkDispatch(std::weak_ptr<LibraryContext> library)
    : library_(std::move(library)), workQueue_(dispatch::Queue::serial(kWorkQueueLabel)) {
  components_.reserve(4);
}

OLWorkDispatch& OLWorkDispatch::sharedInstance() { return LibraryContext::current().workDispatch(); }

void OLWorkDispatch::sendEvent(std::any object, std::int32_t type, std::shared_ptr<OLWorkComponent> component) {
  OLWorkDispatch& dispatcher = sharedInstance();
  std::lock_guard lock(dispatcher.sendMutex_);
  dispatcher.dispatchEvent(OLDispatchEvent{type, std::move(object)}, std::move(component));
}

std::shared_ptr<dispatch::Queue> OLWorkDispatch::getWorkQueue() { return sharedInstance().workQueue_; }

bool OLWorkDispatch::isInWorkQueue() { return sharedInstance().workQueue_->isCurrent(); }

void OLWorkDispatch::dispatchEvent(OLDispatchEvent event, std::shared_ptr<OLWorkComponent> component) {
  // Queued work does not keep the dispatcher alive, and blocks that run after it is gone do
  // nothing. weak_from_this needs a dispatcher owned by a shared_ptr; without one the pointer is
  // empty and the event is lost silently.
  workQueue_->async([weakSelf = weak_from_this(), event = std::move(event), component = std::move(component)] {
    if (std::shared_ptr<OLWorkDispatch> self = weakSelf.lock()) self->run(event, component);
  });
}

std::vector<std::shared_ptr<OLWorkComponent>> OLWorkDispatch::components() const {
  std::lock_guard lock(componentsMutex_);
  return components_;
}

void OLWorkDispatch::setComponents(std::vector<std::shared_ptr<OLWorkComponent>> components) {
  std::lock_guard lock(componentsMutex_);
  components_ = std::move(components);
}

void OLWorkDispatch::run(const OLDispatchEvent& event, const std::shared_ptr<OLWorkComponent>& component) {
  std::shared_ptr<LibraryContext> library = library_.lock();
  if (!library) return;
  if (component) {
    // The lock ends with this block, before any event is handled: components() below takes the
    // same mutex, which is not recursive. Joining first also means that a component sending idle
    // work is already part of that envelope.
    std::lock_guard lock(componentsMutex_);
    if (std::find(components_.begin(), components_.end(), component) == components_.end()) {
      components_.push_back(component);
    }
  }
  const std::int32_t type = event.eEventType;
  // Handled before the range test and the builder test: 7 lies above kEventSessionStart and would
  // otherwise go to the component, and the probe needs no builder.
  if (type == kEventDeviceIdentifier) {
    internal::probeDeviceIdentifier(*library);
    return;
  }
  if (type < kEventComponentEnvelope || type > kEventSessionStart) {
    if (component) {
      component->workEvent(event);
    } else {
      logLiteral(kLogComponentCommon, kLogFlagDebug, "ERROR, no match event type:%d", type);
    }
    return;
  }
  // Without a builder the event is dropped, not kept for later. The once-per-process functions are
  // not reached then.
  std::shared_ptr<EnvelopeBuilding> builder = library->envelopeBuilder();
  if (!builder) {
    logLiteral(kLogComponentCommon, kLogFlagDebug, "No envelope builder; event type %d dropped.", type);
    return;
  }
  switch (type) {
    case kEventComponentEnvelope:
      if (component) internal::buildComponentEnvelope(*builder, component);
      break;
    case kEventIdleEnvelope:
      // Passes a copy of the list, so the components are called without the mutex held.
      internal::buildIdleEnvelope(*builder, event, components());
      break;
    case kEventDeviceInformation:
      internal::buildDeviceInformationOnce(*library, *builder);
      break;
    case kEventActivation:
      internal::buildActivationOnce(*library, *builder);
      break;
    case kEventCacheReplay:
      builder->loadCacheData();
      break;
    case kEventSessionStart:
      internal::startActivationSession(*library, *builder);
      break;
  }
}

}  // namespace olcommon
