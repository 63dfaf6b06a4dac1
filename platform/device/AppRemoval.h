#pragma once

namespace device {

class Device;

// Deletes the installed app as a person deleting it from the home screen would: its bundle, its
// sandbox, its app-group container and suites, Safari's settings of its extensions, and its
// notification state (delivered notifications, badge, permission, token, a held registration
// error), so that the next installation is asked for permission again. The keychain and the named
// pasteboards stay, and the next installation sees a new vendor identifier.
// The device's directories are made again, empty. State the app keeps in memory is not touched:
// launch it again afterwards.
void removeApp(Device& device);

}  // namespace device
