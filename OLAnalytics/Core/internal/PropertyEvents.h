#pragma once

#include <any>
#include <cstdint>

namespace olanalytics::internal {

// Types 515 to 520: super properties and pre-properties registered (checked with
// OLAAttribute::propertyFilter and merged), unregistered by key (a key over 128 bytes is refused
// with "analytics_init_error69") or cleared. Each change is written to the set's file at once, the
// remaining set after an unregister too, and no file is left for an empty set. Work queue only.
void handlePropertyEvent(std::int32_t type, const std::any& object);

}  // namespace olanalytics::internal
