/*
 * Builds the tool's two help texts from constant pieces: a short one for usage errors and the full
 * one for --help. The list of device actions comes from the simulator, so it is not repeated here.
 */
#include "tools/brenvik-device/Help.h"

#include "platform/simulator/Commands.h"

namespace brenvik_device {
namespace {

constexpr const char* kSynopsis =
    "usage: brenvik-device [--device DIR] [--lock-timeout SECONDS] [--realtime] [--verbose] COMMAND [ARGS]\n";

// Ends by introducing the actions, so the simulator's list must follow directly.
constexpr const char* kCommands =
    "\n"
    "Installs the built Brenvik on a simulated device and runs it. A command that concerns the app\n"
    "launches it afresh from what the device stored, acts, prints what appeared, and leaves the app as a\n"
    "person does; launch, tap, toggle, type, clear, notify, inapp and rotate print the screen. Commands\n"
    "of the device itself (safari, network, preset, defaults, ...) run without the app.\n"
    "\n"
    "  launch [--notification JSON]      launches the app and prints the screen; with a payload, as a\n"
    "                                    tap on that remote notification launches it\n"
    "  shell                             one launch for the actions typed or piped in, one a line, each\n"
    "                                    followed by the screen; help lists them, quit leaves the app\n"
    "  script FILE                       one launch for the actions of FILE, one a line\n"
    "  help, --help, -h                  this list\n"
    "\n"
    "Actions, as commands of their own or as lines of a script or the shell; in those lines a text\n"
    "with spaces goes in double quotes (type \"hello world\"):\n";

// The defaults are written out by hand; a change to the folder or the lock timeout in the code
// must be repeated here. The leading newline sets the options apart from the actions above.
constexpr const char* kOptions =
    "\n"
    "Options:\n"
    "  --device DIR            the device's folder (default $BRENVIK_DEVICE, else\n"
    "                          ~/.local/share/brenvik/device); it keeps its state from one run to the next\n"
    "  --lock-timeout SECONDS  how long to wait for another process using the device (default 30)\n"
    "  --realtime              the device clock follows the wall clock: delays are waited out, not skipped\n"
    "  --verbose               the device's log lines also go to standard error as they come\n"
    "\n"
    "Status 2 on a bad command or argument, a failed action, or \"device busy\".\n";

}  // namespace

// The seven spaces are the width of "usage: ", which lines the second line up with the first.
std::string usage() { return std::string(kSynopsis) + "       brenvik-device --help lists the commands\n"; }

std::string help() {
  // The first piece is made a std::string because two C strings cannot be joined with +.
  return std::string(kSynopsis) + kCommands + simulator::actionsHelp(simulator::HelpFor::tool) + kOptions;
}

}  // namespace brenvik_device
