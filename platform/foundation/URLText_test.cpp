/*
 * Tables of accepted and refused texts for the two checks, and exact outputs for the encoder.
 */
#include "platform/foundation/URLText.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(URLText, AcceptsOnlyWhatAURLMayHold) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // The non-ASCII character is refused raw and accepted as its escaped UTF-8 bytes; a cut escape
  // and one with non-hex digits are both refused.
  const Case cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"app-settings:", true},
      {"https://example.com/%E4%B8%AD", true},
      {"", false},
      {"https://example.com/a b", false},
      {"https://example.com/中", false},
      {"https://example.com/%E4%B", false},
      {"https://example.com/%zz", false},
      {"https://example.com/\"quoted\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isURLText(c.text), c.accepted) << c.text;
}

TEST(URLText, AServiceAddressIsASchemeAHostAndAPortOnly) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // A lone trailing slash already counts as a path, a colon needs one to five digits after it, and
  // a host cannot begin with a dash.
  const Case cases[] = {
      {"http://127.0.0.1:8080", true},
      {"https://lookup.brenvik.test", true},
      {"https://lookup.brenvik.test/lookup", false},
      {"https://lookup.brenvik.test/", false},
      {"https://%@.cn", false},
      {"ftp://lookup.brenvik.test", false},
      {"https://", false},
      {"https://lookup.brenvik.test:", false},
      {"https://lookup.brenvik.test:123456", false},
      {"https://me@lookup.brenvik.test", false},
      {"https://-lookup.brenvik.test", false},
      {"https://lookup.brenvik.test?id=1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isServiceAddress(c.text), c.accepted) << c.text;
}

TEST(URLText, PercentEncodingKeepsTheTextOnePiece) {
  EXPECT_EQ(percentEncoded("1234567890"), "1234567890");
  EXPECT_EQ(percentEncoded("a-b_c.d~"), "a-b_c.d~");
  // Dots are unreserved and stay, while '/', '?', '=' and '#' are escaped so that the text cannot
  // open a new path step, query or fragment.
  EXPECT_EQ(percentEncoded("../1?x=2#3"), "..%2F1%3Fx%3D2%233");
  EXPECT_EQ(percentEncoded("%@ 中"), "%25%40%20%E4%B8%AD");
  EXPECT_TRUE(isURLText("https://x.cn/id" + percentEncoded("any text at all: \n\t%")));
}

}  // namespace
}  // namespace foundation
