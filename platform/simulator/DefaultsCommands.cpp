// The app's standard user defaults, shown and changed as a developer would from a desk.

#include <optional>

#include "platform/foundation/Base64.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

using nlohmann::json;

// Shown when two or more words start with neither write nor delete.
constexpr const char* kUsage = "defaults takes [KEY], write KEY TEXT, write KEY -data HEX or delete KEY";

// bytesFromHex gives no value for either fault; testing the length first lets the message tell
// them apart. "abc" is refused for its 3 digits, "zz" for not being hexadecimal.
void checkHex(const std::string& hex) {
  if (hex.size() % 2 != 0) {
    throw CommandError("defaults write -data takes two hexadecimal digits a byte; '" + hex + "' has an odd count of " +
                       std::to_string(hex.size()));
  }
  if (!bytesFromHex(hex)) throw CommandError("defaults write -data needs hexadecimal digits, not '" + hex + "'");
}

void checkDefaults(const Words& words) {
  const std::string subcommand = words.empty() ? "" : words[0];
  if (subcommand == "write") {
    // The third word alone decides the form, so "write k -data" counts as data with its HEX left
    // out and is refused; it does not store the text "-data".
    const bool writeData = words.size() >= 3 && words[2] == "-data";
    if (words.size() != (writeData ? 4 : 3)) throw CommandError("defaults write takes KEY TEXT or KEY -data HEX");
    refuseInvalidUtf8(words[1], "key");
    if (writeData) {
      checkHex(words[3]);
    } else {
      refuseInvalidUtf8(words[2], "value for " + words[1]);
    }
  } else if (subcommand == "delete") {
    // A lone "delete" is refused here, as "write" is above, so runDefaults can take any single
    // word as a key to show.
    if (words.size() != 2) throw CommandError("defaults delete takes KEY");
  } else if (words.size() > 1) {
    throw CommandError(kUsage);
  }
}

// Data as Base64 text, so that the whole value is JSON.
json printable(const json& value) {
  // JSON has no type for bytes. Arrays and objects are copied and walked below, so data nested
  // inside them is converted too and the stored value stays as it was.
  if (value.is_binary()) return foundation::base64Encoded(std::string(value.get_binary().begin(), value.get_binary().end()));
  if (!value.is_structured()) return value;
  json copy = value;
  for (auto& element : copy) element = printable(element);
  return copy;
}

std::string dump(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

// Relies on checkDefaults having run first, as parse does: the word count alone then tells
// showing, text and data apart.
std::string runDefaults(const Words& words) {
  auto defaults = foundation::UserDefaults::standard();
  if (words.empty()) {
    return dump(printable(defaults->dictionaryRepresentation()));
  }
  if (words.size() == 1) {
    std::optional<json> value = defaults->objectForKey(words[0]);
    return value ? dump(printable(*value)) : "(no value)\n";
  }
  const std::string& key = words[1];
  if (words[0] == "delete") {
    // Asked before removing, so that deleting an absent key is reported as an error and not as a
    // deletion.
    if (!defaults->objectForKey(key)) {
      throw CommandError("no key " + oneLine(key) + " in the defaults: nothing deleted");
    }
    defaults->removeObjectForKey(key);
  } else if (words.size() == 4) {
    // The value can be dereferenced because checkHex has accepted the same word.
    defaults->setData(*bytesFromHex(words[3]), key);
  } else {
    defaults->setString(words[2], key);
  }
  // Comes before either reply, so "wrote" and "deleted" are said only once the change has been
  // synchronized.
  if (!defaults->synchronize()) throw CommandError("the defaults could not be written");
  if (words[0] == "delete") return "deleted " + oneLine(key) + "\n";
  // Reads the value back instead of repeating the input: 00ff is reported as "AP8=".
  return "wrote " + oneLine(key) + ": " + oneLine(printable(defaults->objectForKey(key).value_or(json()))) + "\n";
}

}  // namespace

CommandGroup defaultsCommands() {
  return {{"defaults",
           {.usage = {{"defaults [KEY]", "the app's standard user defaults as JSON (data as Base64)"},
                      {"defaults write KEY TEXT", "stores a text; with -data HEX in place of TEXT, bytes"},
                      {"defaults delete KEY", "removes a key"}},
            .anyArguments = true, .check = checkDefaults,
            .run = [](const Words& words, const auto&) { return runDefaults(words); }}}};
}

}  // namespace simulator::internal
