/*
 * Turns the page control's state into its line of text, empty when the control shows nothing.
 */
#include "platform/ui/PageControl.h"

#include <string>

namespace ui {

std::string PageControl::renderedLine() const {
  if (numberOfPages_ <= 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return "";
  return "page " + std::to_string(currentPage_ + 1) + " of " + std::to_string(numberOfPages_);
}

}  // namespace ui
