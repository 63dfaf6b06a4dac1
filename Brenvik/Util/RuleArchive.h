#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brenvik {

inline constexpr const char* kRulesDirectoryName = "BlockRules";

// Where an archive entry may go: its path below the rules directory, or nothing for the rules
// directory's own entry and for names that would leave it (absolute paths, "..", anything outside
// "BlockRules/").
std::optional<std::string> pathInRulesDirectory(std::string_view entryName);

// Unpacks the password-protected rule archive into `container`, whose "BlockRules" directory
// receives the archive's "BlockRules/..." entries, replacing files of the same name. Entries
// outside that directory are refused; the user's own lists ("block_whiteList.json",
// "block_blackList.json") are kept when they exist. `progress` hears the fraction unpacked after
// each entry.
//
// All or nothing: entries are unpacked beside the rules directory first and move in only when
// every one was read, decrypted and checked; on any failure (unreadable or corrupt archive, wrong
// password) the rules directory is left as it was and the error's text is returned.
std::optional<std::string> unzipRuleArchive(const std::filesystem::path& archive,
                                            const std::filesystem::path& container,
                                            const std::string& password,
                                            const std::function<void(double)>& progress);

}  // namespace brenvik
