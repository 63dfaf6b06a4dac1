#pragma once

#include <string>

#include "platform/ui/Control.h"

namespace haptica {

// Haptic signals are recorded on the device under this kind, with {"haptic": description}.
inline constexpr const char* kRecordKind = "haptic";

enum class NotificationType { success, warning, error };
enum class ImpactStyle { light, medium, heavy };

// A haptic signal: a selection tick, a notification or an impact.
class Haptic {
 public:
  static Haptic selection() { return Haptic("selection"); }
  static Haptic notification(NotificationType type);
  static Haptic impact(ImpactStyle style);

  // Plays the signal: recorded on the current device.
  void generate() const;
  // "selection", "notification success", "impact light"
  const std::string& description() const { return description_; }

 private:
  explicit Haptic(std::string description) : description_(std::move(description)) {}

  std::string description_;
};

// Plays the signal each time the control sends one of the events.
void addHaptic(ui::Control& control, const Haptic& haptic, ui::ControlEvents events);

}  // namespace haptica
