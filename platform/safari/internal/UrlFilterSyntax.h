#pragma once

#include <string_view>

namespace safari::internal {

// Whether Safari takes `pattern` as a url-filter (ContentRuleCompiler::isSupportedUrlFilter).
//
// The text is read as a browser reads a regular expression without the unicode flag, legacy
// forms included, and with no back-references: an escaped letter with no meaning of its own
// stands for the letter ("\z"), "\0" to "\7" start octal escapes and "\8" and "\9" are digits,
// groups or not, "\b" in a set is a backspace, and "]", "{" and "}" that close no set and form no
// counted repetition are literal.
// A text that is no regular expression is refused. Of a regular expression, Safari keeps to ASCII
// characters (literal or escaped, so no octal escape above "\177"), ".", sets with ranges, groups
// "(...)" and "(?:...)", the quantifiers "?", "*" and "+" in greedy or lazy form, their counted
// spellings "{0,1}", "{0,}" and "{1,}", "^" only at the start and "$" only at the end; it refuses
// built-in classes ("\d", "\w", "\s" and their inverses), word boundaries, "|", lookaround,
// named groups, other counted repetitions and empty sets. Linear in the length, without recursion.
bool isSupportedUrlFilter(std::string_view pattern);

}  // namespace safari::internal
