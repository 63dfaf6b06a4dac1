#pragma once

#include <string>

namespace device {
class Device;
}

namespace simulator {

// Where the action lines of a run come from, which says how a failure reads and what it ends.
enum class ActionSource {
  commands,  // the device tool's own lines: a failure names the action and ends the run
  script,    // a script's lines: a failure also names the line and ends the run
  shell,     // a person typing: a failure names the action, and the next line is read
};

// Runs one action line (Commands.h) on the current device and lets it settle (Settle.h). Returns
// its output, then what appeared meanwhile under the action's name (Timeline::textNamed), then, when
// `withScreen` and the action concerns the app, the screen. Throws CommandError.
std::string runAction(device::Device& device, const std::string& line, bool withScreen);

// Runs the lines of standard input one by one, printing what each shows; in the shell, read with
// LineReader until "quit" or the end of input. Failures go to standard error. Returns the process
// status: 0, or 2 after a failed command or script line. The caller then leaves the app as a
// person does (Leaving.h).
int runActions(device::Device& device, ActionSource source);

}  // namespace simulator
