// The app's screen and life cycle: what a person sees and does with the phone in hand.

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/safari/SafariSettings.h"
#include "platform/simulator/Commands.h"
#include "platform/simulator/Settle.h"
#include "platform/simulator/Timeline.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace simulator::internal {
namespace {

constexpr double kLongestWait = 3600;
constexpr const char* kPick = "[in TEXT] [number N]";

// A count from 1, as "number N" takes it.
size_t parseNumber(const std::string& digits) {
  constexpr size_t kLongest = 6;
  const bool wellFormed = !digits.empty() && digits.size() <= kLongest &&
                          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  const size_t number = wellFormed ? std::stoul(digits) : 0;
  if (number == 0) throw CommandError("number takes 1, 2, 3, ..., not '" + digits + "'");
  return number;
}

// The words of a query from `from` on: its text, then "in TEXT" and "number N" in either order.
ui::driver::Query queryOf(const Words& words, size_t from, const std::string& form) {
  if (from >= words.size()) throw CommandError("expected " + form);
  ui::driver::Query query(words[from]);
  for (size_t i = from + 1; i < words.size(); i += 2) {
    const std::string& key = words[i];
    const bool known = (key == "in" && !query.within) || (key == "number" && !query.number);
    if (!known || i + 1 == words.size()) {
      throw CommandError("expected " + form + ", not '" + key + "' (a text with spaces goes in double quotes)");
    }
    if (key == "in") {
      query.within = words[i + 1];
      continue;
    }
    query.number = parseNumber(words[i + 1]);
  }
  return query;
}

// The words that pick a query, as the command line takes them.
Words wordsOf(const ui::driver::Query& query) {
  Words words = {query.text};
  if (query.within) words.insert(words.end(), {"in", *query.within});
  if (query.number) words.insert(words.end(), {"number", std::to_string(*query.number)});
  return words;
}

// "tap A or tap B".
std::string tapsOn(const std::vector<std::string>& names) {
  std::string taps;
  for (const std::string& name : names) taps += (taps.empty() ? "" : " or ") + commandLine({"tap", name});
  return taps;
}

// How a person gets past what covers a control: an alert is answered, a card closed. A screen over
// the app while its content blockers are off may be one that only turning them on removes (an
// activation guide), so that is said.
std::string wayPast(const ui::driver::CoveredQuery& covered) {
  if (!covered.answers().empty()) return "; answer it first: " + tapsOn(covered.answers());
  if (!covered.closers().empty()) return "; close it first: " + tapsOn(covered.closers());
  const std::vector<safari::ContentBlockerStatus> blockers =
      safari::SafariSettings(device::Device::current()).contentBlockers();
  const bool someOff = std::any_of(blockers.begin(), blockers.end(), [](const auto& b) { return !b.enabled; });
  if (!someOff) return "";
  return "; the app's content blockers are off in Safari's settings: turn them on with safari enable all "
         "(in a shell or script, then background and foreground, as a person comes back to the app)";
}

// Runs a driver action, reporting what it could not find as a command error; for a query that
// names several things, the command (`before` and then the query's words) that picks each; for
// one that something covers, how a person gets past it.
std::string drive(const Words& before, const std::function<void()>& action) {
  try {
    action();
  } catch (const ui::driver::AppInBackground& background) {
    throw CommandError(std::string(background.what()) + "; bring it back first: foreground");
  } catch (const ui::driver::CoveredQuery& covered) {
    throw CommandError(covered.what() + wayPast(covered));
  } catch (const ui::driver::AmbiguousQuery& ambiguous) {
    std::string message = ambiguous.heading() + "; pick one:";
    for (const auto& candidate : ambiguous.candidates()) {
      Words words = before;
      for (std::string& word : wordsOf(candidate.pick)) words.push_back(std::move(word));
      message += "\n  " + commandLine(words) + "    (" + candidate.description + ")";
    }
    throw CommandError(message);
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  return "";
}

// A command that acts on what a query names: tap or toggle, "VERB TEXT [in TEXT] [number N]".
Command queryCommand(const std::string& verb, const std::string& does,
                     const std::function<void(const ui::driver::Query&)>& act) {
  const std::string form = verb + " TEXT " + kPick;
  return {.usage = {{form, does}},
          .anyArguments = true,
          .needsApp = true,
          .check = [form](const Words& a) { queryOf(a, 0, form); },
          .run = [verb, form, act](const Words& a, const auto&) {
            const ui::driver::Query query = queryOf(a, 0, form);
            return drive({verb}, [&] { act(query); });
          }};
}

// Taps what the query names. A text that is no control hands the tap to the row or item around
// it; when that changes nothing a person sees, the tap is refused, naming the controls there.
void tapAndCheckForChange(const ui::driver::Query& query) {
  device::Device& device = device::Device::current();
  const Timeline timeline(device);
  const std::string before = ui::renderScreen(ui::HapticLines::leftOut);
  const std::optional<ui::driver::TouchAround> around = ui::driver::tap(query);
  if (!around) return;
  settle(device);
  if (!timeline.text().empty() || ui::renderScreen(ui::HapticLines::leftOut) != before) return;
  std::string refusal = oneLine(query.text) + " is no control, and a tap on its " + around->target + " changed nothing";
  for (size_t i = 0; i < around->controls.size(); ++i) {
    refusal += (i == 0 ? "; the controls there: " : ", ") + around->controls[i];
  }
  throw CommandError(refusal);
}

ui::InterfaceOrientation orientationNamed(const std::string& name) {
  for (ui::InterfaceOrientation orientation :
       {ui::InterfaceOrientation::portrait, ui::InterfaceOrientation::portraitUpsideDown,
        ui::InterfaceOrientation::landscapeLeft, ui::InterfaceOrientation::landscapeRight}) {
    if (name == ui::orientationName(orientation)) return orientation;
  }
  throw CommandError("rotate takes portrait, upside-down, landscape-left or landscape-right, not '" + name + "'");
}

}  // namespace

double parseSeconds(const std::string& word) {
  size_t used = 0;
  double seconds = -1;
  try {
    seconds = std::stod(word, &used);
  } catch (const std::exception&) {
  }
  if (used != word.size() || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
    throw CommandError("expected seconds between 0 and 3600, not '" + word + "'");
  }
  return seconds;
}

CommandGroup screenCommands() {
  const std::string typeForm = std::string("type TEXT [into FIELD ") + kPick + "]";
  const std::string clearForm = std::string("clear [FIELD ") + kPick + "]";
  auto checkType = [typeForm](const Words& a) {
    if (a.empty() || (a.size() > 1 && a[1] != "into")) {
      throw CommandError("expected " + typeForm + " (a text with spaces goes in double quotes)");
    }
    if (a.size() > 1) queryOf(a, 2, typeForm);
  };
  return {
      {"screen",
       {.usage = {{"screen", "the screen as text, as a person sees it"}},
        .needsApp = true,
        .run = [](const Words&, const auto&) { return ui::renderScreen(ui::HapticLines::leftOut); }}},
      {"tap",
       queryCommand("tap", "taps the control or row showing TEXT or with that identifier", tapAndCheckForChange)},
      {"toggle", queryCommand("toggle", "toggles the switch named TEXT, or the only one beside it",
                              [](const ui::driver::Query& q) { ui::driver::toggle(q); })},
      {"type",
       {.usage = {{typeForm, "types TEXT into the field being edited, or into FIELD"}},
        .anyArguments = true,
        .needsApp = true,
        .check = checkType,
        .run = [checkType, typeForm](const Words& a, const auto&) {
          checkType(a);
          if (a.size() == 1) return drive({}, [&] { ui::driver::typeIntoFirstResponder(a[0]); });
          const ui::driver::Query field = queryOf(a, 2, typeForm);
          return drive({"type", a[0], "into"}, [&] { ui::driver::type(field, a[0]); });
        }}},
      {"clear",
       {.usage = {{clearForm, "empties the field being edited, or FIELD"}},
        .anyArguments = true,
        .needsApp = true,
        .check = [clearForm](const Words& a) {
          if (!a.empty()) queryOf(a, 0, clearForm);
        },
        .run = [clearForm](const Words& a, const auto&) {
          if (a.empty()) return drive({}, [] { ui::driver::clearFirstResponder(); });
          const ui::driver::Query field = queryOf(a, 0, clearForm);
          return drive({"clear"}, [&] { ui::driver::clear(field); });
        }}},
      {"wait",
       {.usage = {{"wait SECONDS", "lets the device clock run (0 to 3600 seconds)"}},
        .arguments = 1,
        .needsApp = true,
        .check = [](const Words& a) { parseSeconds(a[0]); },
        .run = [](const Words& a, const auto&) {
          device::Device::current().dispatch().runFor(parseSeconds(a[0]));
          return std::string();
        }}},
      {"background",
       {.usage = {{"background", "sends the app to the background, as the home button does"}},
        .needsApp = true,
        .run = [](const Words&, const auto&) {
          ui::Application& app = ui::Application::shared();
          if (app.applicationState() == ui::ApplicationState::background) {
            return std::string("the app is in the background already: nothing changed\n");
          }
          const bool wasActive = app.applicationState() == ui::ApplicationState::active;
          app.enterBackground();
          return std::string(wasActive ? "the app resigned active and " : "the app ") + "entered the background\n";
        }}},
      {"foreground",
       {.usage = {{"foreground", "brings the app back to the foreground"}},
        .needsApp = true,
        .run = [](const Words&, const auto&) {
          ui::Application& app = ui::Application::shared();
          if (app.applicationState() != ui::ApplicationState::background) {
            return std::string("the app is not in the background: nothing changed\n");
          }
          app.enterForeground();
          return std::string("the app entered the foreground and became active\n");
        }}},
      {"rotate",
       {.usage = {{"rotate portrait|upside-down|landscape-left|landscape-right", "turns the status bar and the screen"}},
        .arguments = 1,
        .needsApp = true,
        .check = [](const Words& a) { orientationNamed(a[0]); },
        .run = [](const Words& a, const auto&) {
          ui::Application::shared().setStatusBarOrientation(orientationNamed(a[0]));
          return "turned to " + ui::orientationName(ui::Application::shared().statusBarOrientation()) + "\n";
        }}},
  };
}

}  // namespace simulator::internal
