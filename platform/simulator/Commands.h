#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/simulator/CommandLine.h"

namespace simulator {

// Actions on a simulated device, one per line, as a person (or Safari) would take them:
//
//   screen                       the visible screen as text
//   tap TEXT                     taps the control or row showing TEXT, or with that identifier
//   toggle TEXT                  toggles the switch of the cell or row showing TEXT
//   type TEXT                    types into the field being edited
//   notify [--id ID] JSON        delivers a remote-notification payload to the app; while the app
//                                is not active an "aps" alert is kept as delivered under ID (made
//                                up when absent) and "aps"."badge" sets the badge
//   wait SECONDS                 lets the device clock run (0 to 3600)
//   background, foreground       moves the app out of and back into the foreground
//   safari status                one line per content blocker: name, enabled, rules, last error
//   safari enable NAME|all       turns content blockers on in Safari's settings
//   safari disable NAME|all      turns them off
//   web-message JSON             sends the web extension a native message; prints the reply
//   route HOST|* ADDRESS:PORT    requests to HOST (every host for *) reach a loopback endpoint
//   route off [HOST]             removes the route of HOST, or every route
//   trust FILE                   the device trusts the root certificates of a PEM file
//   network                      the routes, the trusted roots and the connection state
//   network none|wifi|cellular   changes the connection; the running app is told
//   preset set NAME JSON         sets a remote preset; the running app sees the arrival
//   preset unset NAME, preset show
//   defaults [KEY]               the app's standard user defaults as JSON (data as Base64)
//   defaults write KEY TEXT      stores a text; with -data HEX, bytes
//   defaults delete KEY          removes a key
//   keychain                     per item: service, account, accessibility, data size
//   pasteboard [NAME]            the named pasteboards; with a name, its types and sizes
//   uninstall                    removes the app, its sandbox and app-group container (not while
//                                it runs); the keychain and pasteboards stay
//   device                       the device's facts as JSON
//   device set FIELD VALUE       changes one (VALUE as JSON, or else as text)
//   location LAT LNG|off|fail    what the location service answers: a fix, nothing (location
//                                services off) or a failure
//   notifications                the authorisation with the allowed kinds, whether the app
//                                registered, the device token, the badge and the delivered
//                                notifications
//   notifications allow|deny     the person's answer to the permission prompt, also in force
//                                for a decided one
//   notifications token HEX      a new device token, handed to the running app
//   notifications fail TEXT      a registration error, handed to the running app and given to
//                                later registrations
//   envelopes                    the client library's waiting envelope files, then its cached rows
//   envelopes show               the same, each envelope decoded (EnvelopeReport.h)
//
// Blank lines and '#' comments do nothing. Each group of actions lives in a file of its own
// (ScreenCommands.cpp, SafariCommands.cpp, NotificationCommands.cpp, LocationCommands.cpp, ...), joined
// into one table in Commands.cpp.

// Throws CommandError when the line is not a well-formed command; runs nothing.
void checkCommand(std::string_view line);

// Runs one command on the current device and returns its output (empty for most). The caller lets
// the device settle afterwards. Throws CommandError.
std::string runCommand(std::string_view line);

// The command line for words given one by one (a shell's arguments): words are quoted where
// needed, and the JSON of a command that takes JSON is passed as it is.
std::string commandLine(const std::vector<std::string>& words);

// Whether the command concerns the running app (and so needs it launched).
bool needsApp(std::string_view line);

}  // namespace simulator
