#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// A command line that cannot be run: unknown command, wrong arguments, nothing on screen matches.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Commands a driver (the device tool, a script) gives the running application, one per line, as a
// person would act on the device. Each runs on the main thread; the main queue then runs until
// the application is idle.
//
//   screen                  prints the screen
//   tap QUERY               taps what shows that text or accessibility identifier
//   toggle QUERY            toggles that switch
//   type QUERY TEXT         types into that field
//   notify JSON             delivers a remote-notification payload
//   switch KEY on|off       sets a list switch in the settings store
//   rebuild KIND            rebuilds and reloads a blocker: ads, annoyances, trackers, custom,
//                           region, safety (or 0-5)
//   wait SECONDS            lets the device clock run
//   background, foreground  moves the application out of and back into the foreground
//
// Words are separated by spaces; a word with spaces goes in double quotes (\" and \\ inside).
// Blank lines and lines starting with '#' do nothing.
//
// Returns the command's output (empty for most); throws CommandError.
std::string runAppCommand(std::string_view line);

// The words of a command line.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace brenvik
