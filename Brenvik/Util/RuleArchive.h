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
// "block_blackList.json") are kept when they exist, and so is every other file the archive does
// not hold. `progress` hears the fraction unpacked after each entry.
//
// All or nothing: the new directory is built beside the rules directory and replaces it in one
// step once every entry was read, decrypted and checked. On any failure (unreadable or corrupt
// archive, wrong password, an entry that is not encrypted) the rules directory is left as it was
// and the error's text is returned; a kill leaves it as it was too, with the half-built directory
// beside it.
std::optional<std::string> unzipRuleArchive(const std::filesystem::path& archive,
                                            const std::filesystem::path& container,
                                            const std::string& password,
                                            const std::function<void(double)>& progress);

// Whether the rules directory of `container` lacks what an install of `archive` gives it: an
// install was cut short (its half-built directory is still there) or a list of the archive is
// missing. False when the archive cannot be read.
bool ruleInstallUnfinished(const std::filesystem::path& archive, const std::filesystem::path& container);

}  // namespace brenvik
