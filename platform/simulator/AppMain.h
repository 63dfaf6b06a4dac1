#pragma once

#include <functional>
#include <memory>

namespace ui {
class ApplicationDelegate;
}

namespace simulator {

using DelegateFactory = std::function<std::shared_ptr<ui::ApplicationDelegate>()>;

// The process of an app on a simulated device:
//
//   APP [--device DIR] [--lock-timeout SECONDS] [--realtime] [--verbose] [--script|--shell]
//       [--notification JSON]
//
// Takes the device's lock (waiting up to SECONDS, default 30, for another process; then status 2
// and "device busy"), opens the device stored in DIR (or in $BRENVIK_DEVICE), takes the folder the
// executable sits in as the main bundle, sends the process's log to the device (DeviceLog.h; with
// --verbose to standard error as well), launches the app with the delegate (with a notification
// payload, as a tap on that notification launches it) and lets it settle (Settle.h). It then runs
// the actions of Commands.h read from standard input, one per line (ActionLoop.h): --script numbers
// the lines in its failures, --shell reads what a person types and shows the screen after each
// action. Settling skips idle time: the device clock starts at the wall-clock time and jumps over
// delays instead of waiting them out; --realtime keeps the real clock and waits. After the launch
// and after each action it prints the action's output and then what appeared on the device
// meanwhile, under the action's name (Timeline.h). At the end of its input, at "quit" in the shell,
// or at a failed command, the person leaves the app (Leaving.h). A bad argument ends the process
// with status 2 and a message on standard error.
int runApplication(int argc, char** argv, const DelegateFactory& makeDelegate);

}  // namespace simulator
