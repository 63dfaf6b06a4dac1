/*
 * Small free functions over the UI types for colours, tinting, adding several subviews and frame
 * sizes; width and height read the same frame that setSize writes.
 */
#include "platform/Hollin/UIKitExtensions.h"

namespace hollin {

ui::Color UIColor(uint32_t hex, double alpha) { return ui::Color::hex(hex, alpha); }

std::shared_ptr<ui::Image> tinted(const std::shared_ptr<ui::Image>& image, const ui::Color& color) {
  return image ? image->withTintColor(color) : nullptr;
}

void addSubviews(ui::View& view, std::initializer_list<std::shared_ptr<ui::View>> subviews) {
  for (const auto& subview : subviews) view.addSubview(subview);
}

// Replaces the whole frame, passing the current origin back in so that the view doesn't move.
void setSize(ui::View& view, ui::Size size) { view.setFrame({view.frame().origin, size}); }

double width(const ui::View& view) { return view.frame().width(); }

double height(const ui::View& view) { return view.frame().height(); }

}  // namespace hollin
