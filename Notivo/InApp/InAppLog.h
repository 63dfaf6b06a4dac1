#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

// The in-app message code's own log lines: error and warning lines of the push component, which
// reach the device's log. Outside text goes into a line only as an argument, cut short. Any thread.
namespace notivo::internal {

// A value as a short piece of a line: compact JSON in ASCII, at most 200 bytes.
std::string shortJSON(const nlohmann::json& value);
// What a failure says, with its cause when it has one.
std::string failureText(const foundation::Error& error);

// The formats of the two failure lines below, for finding them in a log.
inline constexpr const char* kStoreFailureLine = "The message store %@ could not %@: %@";
inline constexpr const char* kCacheFailureLine = "The in-app message cache could not %@: %@";

// "The message store OLPMessageDB.sqlite could not `what`: why."
void logStoreFailure(std::string_view what, const foundation::Error& error);
void logStoreResult(std::string_view what, const foundation::Result<void>& result);

// A failure of the in-app files (pictures and their list, property lists): what was not done
// (it may hold outside text, cut short here), and why.
void logCacheFailure(std::string_view what, std::string_view why);
// Removes a file or directory of the in-app caches; a line when something was there and stays.
void removeCachedItem(const std::filesystem::path& path);

}  // namespace notivo::internal
