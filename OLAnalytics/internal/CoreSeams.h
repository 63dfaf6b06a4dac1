#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace olcommon {
class EnvelopeBuilding;
}

// What analytics reads of the core through its seams, and the numbers of imprint texts.
namespace olanalytics::internal {

// The current library's envelope builder; null until the core's envelope layer set one.
std::shared_ptr<olcommon::EnvelopeBuilding> envelopeBuilder();
// The server's defence level (0 normal, 1 to 3 less reporting); 0 without a builder.
int defconLevel();
// Whether the imprint's "integrated_test" reads as 1.
bool integratedTestOn();
// The number at the start of a text as the platform reads one (blanks, a sign, digits): 0
// without one, saturated at the limits.
std::int64_t integerValue(std::string_view text);
// Likewise for a decimal number; 0 without one, and for what is not finite.
double doubleValue(std::string_view text);

}  // namespace olanalytics::internal
