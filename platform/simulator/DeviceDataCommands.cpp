// What the device keeps beyond the app: its keychain and its named pasteboards, and removing the
// app, which keeps both.

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/device/AppRemoval.h"
#include "platform/device/Device.h"
#include "platform/security/Keychain.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Pasteboard.h"

namespace simulator::internal {
namespace {

// Three commands, keychain, pasteboard and uninstall, are gathered into one group, and their
// handlers work on the current device. The two listing commands build their whole answer as a
// string, one line per entry, and give a short text in parentheses when there is nothing to list.
// They show stored data by its size alone and pass the stored names through oneLine; uninstall is
// the one that changes the device.
std::string byteCount(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string runKeychain() {
  security::KeychainMatch match = security::Keychain(device::Device::current()).copyMatching({});
  if (match.items.empty()) return "(no items)\n";
  std::string out;
  for (const security::KeychainItem& item : match.items) {
    out += "service " + oneLine(item.service) + "  account " + oneLine(item.account) + "  accessibility " +
           security::accessibilityName(item.accessibility) + "  data " + byteCount(item.data.size()) + "\n";
  }
  return out;
}

std::string runPasteboard(const Words& words) {
  const device::Device& device = device::Device::current();
  if (words.empty()) {
    std::string out;
    for (const std::string& name : ui::Pasteboard::names(device)) {
      auto pasteboard = ui::Pasteboard::withName(device, name, false);
      // A listed name that yields no pasteboard is left out and the list goes on, whereas a name
      // the person typed ends in a CommandError below.
      if (!pasteboard) continue;
      // Entries pair a type with its data, so the size is the number of types: one entry gives "1
      // type", none gives "0 types".
      const size_t types = pasteboard->items().size();
      out += oneLine(name) + (pasteboard->isPersistent() ? "  persistent  " : "  not persistent  ") +
             std::to_string(types) + (types == 1 ? " type\n" : " types\n");
    }
    return out.empty() ? "(no pasteboards)\n" : out;
  }
  auto pasteboard = ui::Pasteboard::withName(device, words[0], false);
  if (!pasteboard) throw CommandError("no pasteboard named " + oneLine(words[0]));
  std::string out;
  for (const auto& [type, data] : pasteboard->items()) out += oneLine(type) + "  " + byteCount(data.size()) + "\n";
  // A pasteboard that exists but holds nothing is a normal answer, unlike a missing one.
  return out.empty() ? "(no items)\n" : out;
}

std::string runUninstall() {
  device::Device& device = device::Device::current();
  std::error_code error;
  // With an error code, is_empty returns false on failure instead of throwing, so the second test
  // is what catches a missing directory. An empty directory and one that cannot be read both count
  // as not installed, and removeApp is not reached.
  if (std::filesystem::is_empty(device.applicationsPath(), error) || error) {
    return "the app is not installed: nothing removed\n";
  }
  device::removeApp(device);
  return "removed the app, its sandbox, its app-group container, its blockers' Safari settings and its notification "
         "state (delivered notifications, permission, token, registration error); the keychain and named pasteboards "
         "stay\n";
}

}  // namespace

CommandGroup deviceDataCommands() {
  return {
      {"keychain",
       {.usage = {{"keychain", "per item: service, account, accessibility, data size"}},
        .run = [](const Words&, const auto&) { return runKeychain(); }}},
      {"pasteboard",
       {.usage = {{"pasteboard [NAME]", "the named pasteboards; with a name, its types and sizes"}},
        .anyArguments = true,
        .check = [](const Words& words) {
          // runPasteboard looks at words[0] alone, so a second word is refused here rather than
          // silently ignored.
          if (words.size() > 1) throw CommandError("pasteboard takes [NAME]");
        },
        .run = [](const Words& words, const auto&) { return runPasteboard(words); }}},
      {"uninstall",
       {.usage = {{"uninstall", "removes the app with its data and notifications; keychain and pasteboards stay"}},
        .withoutApp = true,
        .run = [](const Words&, const auto&) { return runUninstall(); }}},
  };
}

}  // namespace simulator::internal
