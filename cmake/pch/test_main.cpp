// The entry point of every test executable, and the holder of their precompiled headers.

#include <gtest/gtest.h>

#include "platform/objc/LoadHook.h"
#include "platform/testing/SharedStateCheck.h"

int main(int argc, char** argv) {
  // As the app's entry point does, before anything looks a class up.
  objc::runLoadHooks();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new platform_testing::SharedStateCheck);
  return RUN_ALL_TESTS();
}
