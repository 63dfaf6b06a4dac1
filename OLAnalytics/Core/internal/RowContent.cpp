/*
 * Judges whether the text of one stored column can go into a report and, if not, answers a reason
 * that begins with the column's name. The caller says what the column should hold, and that picks
 * the checks. Events and errors are measured before they are parsed, then checked for being an
 * object; events also have their known fields checked for type. No state is kept between calls.
 */
#include "OLAnalytics/Core/internal/RowContent.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olanalytics::internal {
namespace {

using olcommon::OLEnvelopeBuild;

enum class Field { text, number };

// The fields the engine writes into every event, with their types.
constexpr std::array<std::pair<const char*, Field>, 5> kEventFields = {{
    {"id", Field::text},
    {"pn", Field::text},
    {"ts", Field::number},
    {"ds", Field::number},
    {"du", Field::number},
}};

// Why no envelope can carry a record of this JSON: longer than an envelope's JSON may be, or,
// deflated, than an envelope may be. A text no longer than an envelope is taken to fit deflated.
std::optional<std::string> oversize(std::string_view text, std::string_view column) {
  const std::string length = std::to_string(text.size()) + " bytes";
  // Tested before deflating, so an overlong text never costs a compression.
  if (text.size() > static_cast<std::size_t>(OLEnvelopeBuild::kMaxJSONBytes)) {
    return std::string(column) + " is longer than any report can hold (" + length + ")";
  }
  // A text of exactly the envelope limit still passes here without being deflated.
  if (text.size() <= OLEnvelopeBuild::kMaxEnvelopeBytes) return std::nullopt;
  const std::optional<std::string> deflated = olcommon::OLUtils::deflatedData(text);
  // A text that cannot be deflated is refused too, just like one that stays too long.
  if (deflated && deflated->size() <= OLEnvelopeBuild::kMaxEnvelopeBytes) return std::nullopt;
  return std::string(column) + " is longer than any report can hold (" + length + ", more than " +
         std::to_string(OLEnvelopeBuild::kMaxEnvelopeBytes) + " deflated)";
}

// Missing fields and fields not listed pass, but a listed field that is null does not. {"ts": "5"}
// is refused because its ts is no number; the first mismatch in list order is the one named.
std::optional<std::string> eventFieldTypes(const nlohmann::json& event, std::string_view column) {
  for (const auto& [name, type] : kEventFields) {
    const auto found = event.find(name);
    if (found == event.end()) continue;
    const bool typed = type == Field::text ? found->is_string() : found->is_number();
    if (!typed) return std::string(column) + " holds an event whose " + name + " is no " + (type == Field::text ? "text" : "number");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unusableContent(Content content, std::string_view text, std::string_view column) {
  switch (content) {
    case Content::text:
      return std::nullopt;
    case Content::json:
      if (text.empty() || nlohmann::json::accept(text)) return std::nullopt;
      return std::string(column) + " is no JSON";
    case Content::eventKind:
      if (text == "ekv" || text == "gkv") return std::nullopt;
      return std::string(column) + " is no event kind";
    case Content::event:
    case Content::error: {
      if (std::optional<std::string> tooLong = oversize(text, column)) return tooLong;
      // Without exceptions, broken text parses to a discarded value. An empty text is refused
      // here, though Content::json accepts it.
      const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
      const char* what = content == Content::event ? "event" : "error";
      if (record.is_discarded()) return std::string(column) + " is no JSON";
      if (!record.is_object()) return std::string(column) + " holds no " + what + " object";
      return content == Content::event ? eventFieldTypes(record, column) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace olanalytics::internal
