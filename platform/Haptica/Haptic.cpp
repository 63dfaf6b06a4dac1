/*
 * Turns haptic kinds into descriptive texts and records them on the current device when played;
 * controls play them through an added action.
 */
#include "platform/Haptica/Haptic.h"

#include "platform/device/Device.h"

namespace haptica {

Haptic Haptic::notification(NotificationType type) {
  switch (type) {
    case NotificationType::success: return Haptic("notification success");
    case NotificationType::warning: return Haptic("notification warning");
    case NotificationType::error: return Haptic("notification error");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; without it
  // the function would end without a result.
  return Haptic("notification success");
}

Haptic Haptic::impact(ImpactStyle style) {
  switch (style) {
    case ImpactStyle::light: return Haptic("impact light");
    case ImpactStyle::medium: return Haptic("impact medium");
    case ImpactStyle::heavy: return Haptic("impact heavy");
  }
  return Haptic("impact medium");
}

void Haptic::generate() const { device::Device::current().record(kRecordKind, {{"haptic", description_}}); }

void addHaptic(ui::Control& control, const Haptic& haptic, ui::ControlEvents events) {
  // Captured by value, so the caller may pass a temporary: the action outlives this call.
  control.addAction([haptic](ui::Control&) { haptic.generate(); }, events);
}

}  // namespace haptica
