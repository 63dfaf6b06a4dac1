#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

// Hollin's additions to the UI types.
namespace hollin {

// 0xRRGGBB with an alpha.
ui::Color UIColor(uint32_t hex, double alpha);

// A copy of the image drawn in `color`; none without an image.
std::shared_ptr<ui::Image> tinted(const std::shared_ptr<ui::Image>& image, const ui::Color& color);

// Adds the subviews in argument order.
void addSubviews(ui::View& view, std::initializer_list<std::shared_ptr<ui::View>> subviews);

// The frame's size, keeping its origin.
void setSize(ui::View& view, ui::Size size);
double width(const ui::View& view);
double height(const ui::View& view);

}  // namespace hollin
