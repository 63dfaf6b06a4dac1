#pragma once

#include <memory>

namespace corvilo {
class MCommonAlert;
}

namespace corvilo::internal {

// Whether a card of the framework is the top view controller.
bool isFrameworkCardOnTop();

// Presents the card over the top view controller, animated.
void presentOnTop(const std::shared_ptr<MCommonAlert>& card);

}  // namespace corvilo::internal
