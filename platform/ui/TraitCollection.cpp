/*
 * Maps the device description to traits afresh on each call; an appearance other than dark becomes
 * light, and an idiom other than pad becomes phone.
 */
#include "platform/ui/TraitCollection.h"

#include "platform/ui/Screen.h"

namespace ui {

TraitCollection TraitCollection::current() {
  device::Description d = currentDeviceDescription();
  return {d.appearance == device::Appearance::dark ? UserInterfaceStyle::dark : UserInterfaceStyle::light,
          d.idiom == device::Idiom::pad ? UserInterfaceIdiom::pad : UserInterfaceIdiom::phone};
}

}  // namespace ui
