#pragma once

#include <string_view>

namespace safari::internal {

// Whether Safari takes `pattern` as a url-filter (ContentRuleCompiler::isSupportedUrlFilter).
//
// The text is read as a browser reads a regular expression without the unicode flag, legacy
// forms included: an escaped letter with no meaning of its own stands for the letter ("\z"), "\0",
// octal escapes and a "\N" above the number of groups are characters, "\b" in a set is a
// backspace, and "]", "{" and "}" that close no set and form no counted repetition are literal.
// A text that is no regular expression is refused. Of a regular expression, Safari keeps to ASCII
// characters (literal or escaped), ".", sets with ranges, groups "(...)" and "(?:...)", the
// quantifiers "?", "*" and "+" in greedy or lazy form, their counted spellings "{0,1}", "{0,}" and
// "{1,}", "^" only at the start and "$" only at the end; it refuses built-in classes ("\d", "\w",
// "\s" and their inverses), word boundaries, back-references, "|", lookaround, named groups,
// other counted repetitions and empty sets. Linear in the length, without recursion.
bool isSupportedUrlFilter(std::string_view pattern);

}  // namespace safari::internal
