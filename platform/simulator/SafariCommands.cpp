// Safari's side: its content-blocker settings and the web extension's native messages.

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/extension/WebExtensionHost.h"
#include "platform/safari/ContentBlockerLoading.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/safari/SafariSettings.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// Switches content blockers as Safari's settings do and sends a native message to one web
// extension, whose identifier is fixed here. checkSafari judges just the shape of the words;
// whether a name fits a blocker comes out in runSafari, which walks the blockers, switches those
// that match and prints their status afterwards. runWebMessage waits for no words of its own: it
// passes the JSON on and turns the reply's status into text or a CommandError.
constexpr const char* kWebExtension = "com.Mirrowan.Brenvik.Pagewisp";

void checkSafari(const Words& words) {
  // Tested first because the next line refers to words[0].
  if (words.empty()) throw CommandError("safari takes status, enable NAME|all or disable NAME|all");
  const std::string& action = words[0];
  if (action == "status") {
    if (words.size() != 1) throw CommandError("safari status takes no argument");
  } else if (action == "enable" || action == "disable") {
    if (words.size() != 2) throw CommandError("safari " + action + " takes NAME or all");
  } else {
    throw CommandError("safari takes status, enable NAME|all or disable NAME|all, not '" + action + "'");
  }
}

// What Safari's own errors mean, which their descriptions do not say.
std::string meaningOf(const foundation::Error& error) {
  // An error code has meaning within its own domain, so the cast below is made for Safari's errors
  // alone; others get no addition.
  if (error.domain != safari::SFErrorDomain) return "";
  switch (static_cast<safari::SFErrorCode>(error.code)) {
    case safari::SFErrorCode::noExtensionFound: return " (no such extension)";
    case safari::SFErrorCode::noAttachmentFound: return " (the extension handed over no rule file)";
    case safari::SFErrorCode::loadingInterrupted: return " (the extension did not finish)";
  }
  // Reached for a code that the enum does not name, which the cast lets through.
  return "";
}

std::string describe(const safari::ContentBlockerStatus& blocker) {
  std::ostringstream line;
  // A blocker without a rule count shows "-", which keeps it apart from one that has loaded 0
  // rules.
  line << blocker.name << "  " << (blocker.enabled ? "enabled" : "disabled") << "  rules "
       << (blocker.ruleCount ? std::to_string(*blocker.ruleCount) : "-") << "  error ";
  if (blocker.lastError) {
    line << blocker.lastError->domain << " " << blocker.lastError->code << ": "
         << blocker.lastError->localizedDescription << meaningOf(*blocker.lastError);
  } else {
    line << "-";
  }
  return line.str();
}

std::string status(const safari::SafariSettings& settings) {
  std::string out;
  for (const auto& blocker : settings.contentBlockers()) out += describe(blocker) + "\n";
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // Given both ends, std::equal is false for texts of different length, so "all" does not match
  // "allow".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Turns the named blockers on or off as the user does in Safari's settings, then shows the status:
// a blocker turned on has its rules loaded by then. Names and bundle identifiers are taken in any
// case.
std::string runSafari(const Words& words) {
  safari::SafariSettings settings(device::Device::current());
  // This and words[1] below need words that passed checkSafari.
  const std::string& action = words[0];
  if (action == "status") return status(settings);
  // With status handled and other words refused by the check, whatever is not "enable" means
  // disable.
  const bool enable = action == "enable";
  const std::string& name = words[1];
  bool found = false;
  std::string names;
  for (const auto& blocker : settings.contentBlockers()) {
    // Every name is gathered, matching or not, for the error below.
    names += (names.empty() ? "" : ", ") + blocker.name;
    // There is no early exit, so blockers that share a name are all switched.
    if (sameIgnoringCase(name, "all") || sameIgnoringCase(blocker.name, name) ||
        sameIgnoringCase(blocker.bundleIdentifier, name)) {
      // The call stands left of the ||. The other way round, "all" would switch blockers until the
      // first success and skip the rest.
      found = safari::switchContentBlocker(settings, blocker.bundleIdentifier, enable) || found;
    }
  }
  // Also reached when a name matched but switchContentBlocker returned false each time.
  if (!found) throw CommandError("no content blocker named '" + name + "'; the content blockers are " + names + " (or all)");
  return status(settings);
}

std::string runWebMessage(const nlohmann::json& message) {
  extension::NativeMessageReply reply = extension::sendNativeMessage(kWebExtension, message);
  using Status = extension::RequestResult::Status;
  switch (reply.status) {
    case Status::completed:
      // A completed request may still carry no message, which is said in words so that the output
      // is not blank.
      return reply.message ? reply.message->dump() + "\n" : "(reply without data)\n";
    case Status::notCompleted:
      // A missing reply is an ordinary answer here, not a command error; the two statuses below do
      // end in one.
      return "(no reply)\n";
    case Status::notFound:
    case Status::loadFailed:
      break;
  }
  throw CommandError("the web extension could not be reached: " + reply.detail);
}

}  // namespace

CommandGroup safariCommands() {
  return {
      {"safari",
       {.usage = {{"safari status", "per content blocker: enabled, rules loaded, last error"},
                  {"safari enable NAME|all", "turns blockers on in Safari's settings, which loads their rules"},
                  {"safari disable NAME|all", "turns blockers off"}},
        .anyArguments = true, .check = checkSafari, .run = [](const Words& a, const auto&) { return runSafari(a); }}},
      {"web-message",
       {.usage = {{"web-message JSON", "sends the web extension a native message; prints the reply"}},
        .takesJSON = true, .run = [](const Words&, const nlohmann::json& m) { return runWebMessage(m); }}},
  };
}

}  // namespace simulator::internal
