#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

// What the featured-apps preset document says: which apps, their names per language and how the
// list looks. The document is remote input: a value of the wrong type or out of range is unusable
// and leaves the current value as it is.
namespace brenvik::featured_apps {

inline constexpr const char* kPresetName = "S.Ad.settingsFeaturedApps";

// How a featured-apps list looks.
struct Style {
  ui::EdgeInsets insets;  // between the view's edges and its table
  double rowHeight = 50;
  double fontSize = 16;
  ui::Color titleColor = ui::Color::dynamic(ui::Color::black(), ui::Color::whiteColor());
  ui::Color tableBackgroundColor = ui::Color::clear();
  double iconSize = 28;
  double cornerRadius = 0;  // applied when greater than 0

  bool operator==(const Style&) const = default;
};

// `current` with every usable value of the document applied: "insets" (exactly four numbers:
// top, left, bottom, right), "rowHeight", "fontSize", "iconSize", "cornerRadius" (numbers, read
// as 32-bit floating values, finite and not negative), "titleColor" and "backgroundColor"
// (colourText).
Style styleFromPreset(const nlohmann::json& preset, Style current);

// A hexadecimal RGB text with every "0x" removed and an optional sign, from 0 to 0xFFFFFF; none
// for anything else ("#fff", "0x", "zz").
std::optional<uint32_t> colourValue(std::string_view text);

// The display name of each app the document names: the entry of its value under `languageCode`,
// else under "others"; an empty name is none.
std::map<std::string, std::string> appNames(const nlohmann::json& preset, const std::string& languageCode);

// The store identifiers under "apps", in order: texts, and numbers as their decimal text. Only
// identifiers of decimal digits are kept, as store identifiers are, so that none can change the
// lookup's query.
std::vector<std::string> appIdentifiers(const nlohmann::json& preset);

// A text value, or an integer as its decimal text; none for anything else.
std::optional<std::string> textValue(const nlohmann::json& value);

// The member `key` of an object; null for a missing member or a value that is not an object.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

}  // namespace brenvik::featured_apps
