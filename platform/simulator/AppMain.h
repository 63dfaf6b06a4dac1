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
//   APP [--device DIR] [--lock-timeout SECONDS] [--realtime] [--notification JSON]
//
// Takes the device's lock (waiting up to SECONDS, default 30, for another process; then status 2
// and "device busy"), opens the device stored in DIR (or in $BRENVIK_DEVICE), takes the folder the
// executable sits in as the main bundle, launches the app with the delegate (with a notification
// payload, as a tap on that notification launches it) and lets it settle. It
// then runs the commands of Commands.h read from standard input, one per line, letting the device
// settle after each. Settling skips idle time: the device clock starts at the wall-clock time and
// jumps over delays instead of waiting them out; --realtime keeps the real clock and waits. After
// the launch and after each command it prints the command's output and then what appeared on the
// device meanwhile (Timeline.h). At the end of its input, or at a bad command, the person leaves
// the app (Leaving.h). A bad argument or command ends the process with status 2 and a message on
// standard error.
int runApplication(int argc, char** argv, const DelegateFactory& makeDelegate);

}  // namespace simulator
