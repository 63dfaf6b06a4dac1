/*
 * Turns the loosely typed preset document into a style, a map of names and a list of identifiers.
 * Everything is read through member, which answers null for whatever is absent, so the type checks
 * that follow treat missing and wrongly typed values alike. A bad value costs only its own setting
 * or entry; the rest of the document still counts.
 */
#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsPreset.h"

#include <charconv>
#include <cmath>

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik::featured_apps {
namespace {

constexpr uint32_t kLargestColour = 0xFFFFFF;

// member returns a reference, so its "nothing there" answer needs an object that outlives the
// call.
const nlohmann::json kNull;

// A number as the preset store reads it: through a 32-bit float, then widened.
std::optional<double> presetNumber(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  // The narrowing comes before the finite check, so 1e300, a valid double but beyond a float, is
  // refused. 0.1 comes out as the float nearest to it, not as the double 0.1.
  const double number = static_cast<double>(static_cast<float>(value.get<double>()));
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return number;
}

void applyNumber(const nlohmann::json& preset, const char* key, double& target) {
  if (std::optional<double> number = presetNumber(member(preset, key))) target = *number;
}

void applyInsets(const nlohmann::json& value, ui::EdgeInsets& target) {
  if (!value.is_array() || value.size() != 4) return;
  // Collected apart from the target so that one bad side leaves all four insets untouched.
  double sides[4];
  for (size_t i = 0; i < 4; ++i) {
    std::optional<double> number = presetNumber(value[i]);
    if (!number) return;
    sides[i] = *number;
  }
  target = {sides[0], sides[1], sides[2], sides[3]};
}

void applyColour(const nlohmann::json& value, ui::Color& target) {
  if (!value.is_string()) return;
  if (std::optional<uint32_t> rgb = colourValue(value.get_ref<const std::string&>())) target = hollin::UIColor(*rgb, 1.0);
}

}  // namespace

// The result may point into the object, so the object must outlive it and stay unchanged
// meanwhile.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return kNull;
  auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

std::optional<std::string> textValue(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  return std::nullopt;
}

std::optional<uint32_t> colourValue(std::string_view text) {
  std::string digits;
  // One pass from left to right; text that closes up into a new "0x" is not removed again. "00xx1"
  // becomes "0x1", which the parse below refuses at the x.
  for (size_t at = 0; at < text.size();) {
    if (text.substr(at, 2) == "0x") {
      at += 2;
    } else {
      digits += text[at++];
    }
  }
  bool negative = false;
  std::string_view rest = digits;
  // from_chars takes no sign for an unsigned value, so one is stripped by hand. A second sign, as
  // in "+-1", stays and fails the parse.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
  // from_chars stops quietly at the first character that is not hexadecimal, so the end has to be
  // compared as well: "12zz" would otherwise pass as 0x12.
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  // A minus is accepted only before zero: "-0" gives 0, "-1" gives none.
  if (value > kLargestColour || (negative && value != 0)) return std::nullopt;
  return static_cast<uint32_t>(value);
}

Style styleFromPreset(const nlohmann::json& preset, Style current) {
  applyInsets(member(preset, "insets"), current.insets);
  applyNumber(preset, "rowHeight", current.rowHeight);
  applyNumber(preset, "fontSize", current.fontSize);
  applyColour(member(preset, "titleColor"), current.titleColor);
  applyColour(member(preset, "backgroundColor"), current.tableBackgroundColor);
  applyNumber(preset, "iconSize", current.iconSize);
  applyNumber(preset, "cornerRadius", current.cornerRadius);
  return current;
}

// Each top-level key is tried as an app. Settings such as "insets" or "rowHeight" drop out because
// their values are not objects and so hold no name.
std::map<std::string, std::string> appNames(const nlohmann::json& preset, const std::string& languageCode) {
  std::map<std::string, std::string> names;
  if (!preset.is_object()) return names;
  for (const auto& [key, value] : preset.items()) {
    const nlohmann::json* entry = &member(value, languageCode.c_str());
    // The fallback depends on the type, not on the content: an empty text under the language
    // counts as found, and the app then gets no name at all.
    if (!entry->is_string()) entry = &member(value, "others");
    if (entry->is_string() && !entry->get_ref<const std::string&>().empty()) names[key] = entry->get<std::string>();
  }
  return names;
}

std::vector<std::string> appIdentifiers(const nlohmann::json& preset) {
  std::vector<std::string> identifiers;
  const nlohmann::json& apps = member(preset, "apps");
  if (!apps.is_array()) return identifiers;
  for (const nlohmann::json& app : apps) {
    std::optional<std::string> identifier = textValue(app);
    // The empty check is needed on its own, since a search for a non-digit in an empty text finds
    // none either. The digit check drops -5, whose text is "-5".
    if (identifier && !identifier->empty() &&
        identifier->find_first_not_of("0123456789") == std::string::npos) {
      identifiers.push_back(*identifier);
    }
  }
  return identifiers;
}

}  // namespace brenvik::featured_apps
