#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

class View;

// Acts on the top window as a person would. A query names an accessibility identifier or a text
// a person reads (a label, a button's title or image name, a field's text or placeholder, a tab's
// title, a navigation bar item's title, identifier or image name, "Back"). Only the top-most layer
// can be touched or typed into (a presented controller or an alert covers what lies beneath it)
// and a progress display keeps touches from what was drawn before it.
//
// Each function throws std::runtime_error when nothing visible matches the query, CoveredQuery when
// what it names lies beneath the top-most layer, and AmbiguousQuery when the query names more than
// one thing.
namespace driver {

// What an action names. When the text names several things, `within` keeps those in the part of
// the screen that also shows that text (their card or row: the nearest view around each that
// shows it holds no other), and `number` then takes one of those left, counted from 1 in the
// order AmbiguousQuery lists them.
struct Query {
  Query(std::string text) : text(std::move(text)) {}  // NOLINT: a plain text is a query
  Query(const char* text) : text(text) {}               // NOLINT: a plain text is a query
  Query(std::string text, std::optional<std::string> within, std::optional<size_t> number)
      : text(std::move(text)), within(std::move(within)), number(number) {}

  std::string text;
  std::optional<std::string> within;
  std::optional<size_t> number;
};

// A query that names more than one thing: each of them, described as the screen text shows it and
// where it sits ("button \"关闭拦截\" in row 4.0"), with a query that picks it alone (by a text of
// its own card or row when one tells it apart, else by its number).
class AmbiguousQuery : public std::runtime_error {
 public:
  struct Candidate {
    std::string description;
    Query pick;
  };
  // what(): the heading ("\"关闭拦截\" names more than one control"), then the descriptions.
  AmbiguousQuery(const std::string& heading, std::vector<Candidate> candidates);
  const std::string& heading() const { return heading_; }
  const std::vector<Candidate>& candidates() const { return candidates_; }

 private:
  std::string heading_;
  std::vector<Candidate> candidates_;
};

// A query that names something beneath the top-most layer (a screen or alert of the top window, one
// a full-screen presentation hides included, or a window under it): what() says what covers it
// ("\"退下\" is covered by screen BVGuidanceViewController", the cover as its first line reads).
// `answers` are the titles of the cover's actions when it is an alert or action sheet, which a tap
// on one of them dismisses, and empty otherwise.
class CoveredQuery : public std::runtime_error {
 public:
  CoveredQuery(const std::string& query, const std::string& cover, std::vector<std::string> answers);
  const std::vector<std::string>& answers() const { return answers_; }

 private:
  std::vector<std::string> answers_;
};

// The visible view with this identifier or text.
std::shared_ptr<View> find(const std::string& query);

// Taps the control or table row that holds the match: a button sends touch-down and
// touch-up-inside, a switch toggles, a field starts editing, a row is selected.
void tap(const Query& query);

// Taps the switch with this identifier, or the only switch shown next to this text.
void toggle(const Query& query);

// Types into the field with this identifier, text or placeholder, or the only field next to this
// text: the field becomes first responder and each character sends editing-changed.
void type(const Query& query, const std::string& text);

// Types into the field being edited, which must be in the top-most layer.
void typeIntoFirstResponder(const std::string& text);

// Empties a field as a person holding the delete key does: the field named (which becomes first
// responder), or the one being edited; each character removed sends editing-changed.
void clear(const Query& query);
void clearFirstResponder();

// The back swipe of the top-most navigation controller; true when it began.
bool swipeBack();

// Swipes the top-most presented sheet down; true when it was dismissed (a controller that is
// modal in presentation, or not shown as a sheet, stays).
bool swipeDown();

}  // namespace driver
}  // namespace ui
