/*
 * Checks the form of generated UUIDs and that malformed texts are refused.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(UUIDTest, NewUUIDsAreRandomVersionFourInThePlatformsForm) {
  const std::string a = makeUUIDString(), b = makeUUIDString();
  EXPECT_NE(a, b);
  for (const std::string& uuid : {a, b}) {
    EXPECT_TRUE(isUUIDString(uuid)) << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    // The variant fixes the top two bits at 10, which leaves 8, 9, A or B for this digit.
    EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
  }
  for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G"}) {
    EXPECT_FALSE(isUUIDString(text)) << text;
  }
}

}  // namespace
}  // namespace foundation
