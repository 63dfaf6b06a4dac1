/*
 * Looks up the top view controller anew on each call, either to test its type or to present a card
 * over it.
 */
#include "Corvilo/Classes/internal/TopCard.h"

#include "Corvilo/Classes/MCommonAlert.h"
#include "platform/Hollin/UtilScreen.h"

namespace corvilo::internal {

bool isFrameworkCardOnTop() {
  return std::dynamic_pointer_cast<MCommonAlert>(hollin::Util::topViewController()) != nullptr;
}

void presentOnTop(const std::shared_ptr<MCommonAlert>& card) { hollin::Util::topViewController()->present(card, true); }

}  // namespace corvilo::internal
