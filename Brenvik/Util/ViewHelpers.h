#pragma once

#include <memory>

namespace ui {
class Label;
class ViewController;
}  // namespace ui

namespace brenvik {

// The controller a person sees above `controller`: what it presents, then down through the
// selected tab and the visible screen of a navigation stack. Nothing without a controller.
std::shared_ptr<ui::ViewController> topMostController(std::shared_ptr<ui::ViewController> controller);

// Gives the label's text the line spacing and sizes the label to fit; a label without text is
// left alone.
void applyLineSpacing(ui::Label& label, double spacing);

}  // namespace brenvik
