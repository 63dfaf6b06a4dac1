// The rule lists converted from public filter lists at build time compile in Safari.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/safari/ContentRuleCompiler.h"
#include "platform/foundation/ExecutablePath.h"

namespace {

// A converted list can be valid JSON and compile yet hold almost nothing, so a lower bound stands
// beside Safari's limit. The assertions guard the dereference and the value() call that follow
// them; a failed one ends the whole test, leaving later lists unchecked, while a wrong size lets
// the loop go on.
TEST(ConvertedLists, EachCompilesWithinSafarisRuleLimit) {
  const std::filesystem::path directory = foundation::besideExecutable(BRENVIK_CONVERTED_LISTS_DIR);
  for (const char* name : {"block_ads.json", "block_trackers.json", "block_malware.json"}) {
    std::optional<std::string> json = foundation::readFile(directory / name);
    ASSERT_TRUE(json.has_value()) << name << " was not built in " << directory;
    auto compiled = safari::ContentRuleCompiler::compile(*json);
    ASSERT_TRUE(compiled.ok()) << name << ": " << compiled.error().localizedDescription;
    EXPECT_GT(compiled.value().size(), 1000u) << name;
    EXPECT_LE(compiled.value().size(), safari::kMaxContentRules) << name;
  }
}

}  // namespace
