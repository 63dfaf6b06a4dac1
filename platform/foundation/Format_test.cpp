/*
 * Checks format() against a table of templates with the exact text expected, including too few
 * arguments, too many, and arguments that themselves look like placeholders.
 */
#include "platform/foundation/Format.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace foundation {
namespace {

struct FormatCase {
  const char* text;
  std::vector<FormatArgument> args;
  std::string expected;
};

TEST(FormatTest, SubstitutesPlaceholdersInOrder) {
  // In "%1$@" the character after '%' is '1', so the sequence is no placeholder: it is copied
  // whole and the argument "a" goes unused.
  const FormatCase cases[] = {
      {"拦截规则的数量: %d", {42}, "拦截规则的数量: 42"},
      {"%@ and %@", {"first", std::string("second")}, "first and second"},
      {"%@ has %d rules", {"Brenvik", -3}, "Brenvik has -3 rules"},
      {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"100%% done, %d%%", {7}, "100% done, 7%"},
      {"missing %d and %@", {1}, "missing 1 and %@"},
      {"no arguments %d", {}, "no arguments %d"},
      {"surplus %@", {"a", "b", 3}, "surplus a"},
      {"other %s %x %1$@ %", {"a"}, "other %s %x %1$@ %"},
      {"%@", {"%d %@ %% %n"}, "%d %@ %% %n"},
      {"", {1}, ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format(c.text, c.args), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace foundation
