#pragma once

#include <string>

#include "platform/simulator/Timeline.h"

namespace device {
class Device;
}

namespace simulator {

// Where the action lines of a run come from, which says how a failure reads and what it ends.
enum class ActionSource {
  commands,  // the device tool's own lines: a failure names the action and ends the run
  script,    // a script's lines: a failure also names the line and ends the run
  shell,     // lines typed or piped in: a failure names the action (from a pipe, its line too), and
             // the next line is read
};

// Runs one action line (Commands.h) on the current device and lets it settle (Settle.h). Returns
// its output and what appeared meanwhile (Timeline), under a line naming the action ("> tap 设置")
// when something appeared or, with Heading::always, in any case; then, when `withScreen` and the
// action concerns the app, the screen. Throws CommandError.
std::string runAction(device::Device& device, const std::string& line, bool withScreen,
                      Heading heading = Heading::whenSomethingAppeared);

// Prints what the launch since `launch` showed, then runs the lines of standard input one by one,
// printing what each shows. The shell reads with LineReader until "quit" or the end of input,
// prints the screen after each action and answers "help" with every action's forms (Commands.h);
// when it shows no prompt (input from a pipe or a file) it heads each screen with its action, the
// launch's included, and names the line of a failure. Failures go to standard error. Returns the
// process status: 0, or 2 when a command, script line or shell action failed. The caller then
// leaves the app as a person does (Leaving.h).
int runActions(device::Device& device, ActionSource source, const Timeline& launch);

}  // namespace simulator
