/*
 * Builds bar items from a title, an image or a custom view, and gives each its tap and its text
 * form, in both of which the custom view comes first.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Control.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, std::function<void()> action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, std::function<void()> action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::tap() {
  if (!enabled_) return;
  // A control gets the tap in place of action_. A custom view that is not a Control, or no custom
  // view, falls through to the action.
  if (auto* control = dynamic_cast<Control*>(customView_.get())) return control->tap();
  if (action_) action_();
}

std::string BarButtonItem::renderedText() const {
  if (customView_) {
    std::string line = customView_->renderedLine();
    // A view with an empty line is shown by its type name, so the brackets are not left empty.
    return "[" + (line.empty() ? customView_->typeName() : line) + "]";
  }
  if (!title_.empty()) return "[" + title_ + "]";
  if (image_) return "[" + image_->description() + "]";
  return "[item]";
}

}  // namespace ui
