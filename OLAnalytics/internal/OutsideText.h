#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Text that analytics did not make itself: what stored files, the settings cache and the server
// hold may be any bytes, while JSON text must be UTF-8.
namespace olanalytics::internal {

// The compact JSON text of a value; bytes that are not UTF-8 come out as U+FFFD. Never throws.
std::string jsonText(const nlohmann::json& value);
// The text when it is UTF-8; nothing for none, or, with an error line naming `what`, for text that
// is not: such text is damage and reads as absent.
std::optional<std::string> utf8Text(std::optional<std::string> text, std::string_view what);
// The settings cache's text under `key`, through utf8Text.
std::optional<std::string> storedText(const std::string& key);
// A dictionary kept in a file (foundation::readDictionaryFile). One that holds text that is not
// UTF-8 is damage too: read as empty, with the line of a corrupt file on standard error.
nlohmann::json readStoredDictionary(const std::filesystem::path& file, const std::string& what);

}  // namespace olanalytics::internal
