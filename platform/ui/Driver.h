#pragma once

#include <memory>
#include <string>

namespace ui {

class View;

// Acts on the key window as a person would. A query names an accessibility identifier or a text
// a person reads (a label, a button's title or image name, a field's text or placeholder, a tab's
// title, a navigation bar item's title, identifier or image name, "Back"). Only the top-most layer
// can be touched (a presented controller covers what lies beneath it) and a progress display
// keeps touches from what was drawn before it.
//
// Each function throws std::runtime_error when nothing visible matches the query, when the match
// is covered, or when the query names more than one thing.
namespace driver {

// The visible view with this identifier or text.
std::shared_ptr<View> find(const std::string& query);

// Taps the control or table row that holds the match: a button sends touch-down and
// touch-up-inside, a switch toggles, a field starts editing, a row is selected.
void tap(const std::string& query);

// Taps the switch with this identifier, or the only switch shown next to this text.
void toggle(const std::string& query);

// Types into the field with this identifier, text or placeholder, or the only field next to this
// text: the field becomes first responder and each character sends editing-changed.
void type(const std::string& query, const std::string& text);

// Types into the field that is first responder in the key window.
void typeIntoFirstResponder(const std::string& text);

// The back swipe of the top-most navigation controller; true when it began.
bool swipeBack();

// Swipes the top-most presented sheet down; true when it was dismissed (a controller that is
// modal in presentation, or not shown as a sheet, stays).
bool swipeDown();

}  // namespace driver
}  // namespace ui
