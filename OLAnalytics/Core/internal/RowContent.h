#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a report can use of a column of "ua.db", by what the column holds.
namespace olanalytics::internal {

enum class Content {
  text,       // any text
  json,       // JSON, or empty
  eventKind,  // "ekv" or "gkv"
  event,      // an event object: "id", "pn" texts and "ts", "ds", "du" numbers where present
  error,      // an error object
};

// Why a report cannot use `text` as `content` of `column`; nothing when it can. An event or error
// that alone is longer than any report can hold (its JSON, or its JSON deflated as an envelope
// carries it) cannot be used either.
std::optional<std::string> unusableContent(Content content, std::string_view text, std::string_view column);

}  // namespace olanalytics::internal
