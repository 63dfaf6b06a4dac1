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
// Each function throws std::runtime_error when nothing visible matches the query or what it names
// is disabled, CoveredQuery when what it names lies beneath the top-most layer, AmbiguousQuery when
// the query names more than one thing, and AppInBackground while the app is in the background.
namespace driver {

// What an action names. `within` keeps the things named in the part of the screen that also shows
// that text (their card or row: the nearest view around each that shows it holds no other, and
// lies within the table row or collection item the thing is in), and `number` then takes one of
// those left, counted from 1 in the order AmbiguousQuery lists them.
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
// on one of them dismisses; `closers` name the buttons of a view laid over the whole screen without
// a screen of its own (a card), by identifier or else by title. Both are empty for a screen.
class CoveredQuery : public std::runtime_error {
 public:
  CoveredQuery(const std::string& query, const std::string& cover, std::vector<std::string> answers,
               std::vector<std::string> closers);
  const std::vector<std::string>& answers() const { return answers_; }
  const std::vector<std::string>& closers() const { return closers_; }

 private:
  std::vector<std::string> answers_;
  std::vector<std::string> closers_;
};

// An action while the app is in the background: none of its windows is on screen to be touched.
class AppInBackground : public std::runtime_error {
 public:
  AppInBackground();
};

// Where a tap went when the text it named is no control (a label or picture) and the touch fell
// on the row, item or view around it: that one as the screen shows it ("row 4.0"), and the enabled
// controls inside it, each as the screen shows it ("button \"启用恶意页面拦截\"", "switch [off]").
struct TouchAround {
  std::string target;
  std::vector<std::string> controls;
};

// The visible view with this identifier or text.
std::shared_ptr<View> find(const std::string& query);

// Taps the control or table row that holds the match: a button sends touch-down and
// touch-up-inside, a switch toggles, a field starts editing, a row is selected. Says where the tap
// went when the text named no control.
std::optional<TouchAround> tap(const Query& query);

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
