// The main of every test executable: runs the class-load hooks, as the app's entry point does,
// then the tests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/objc/LoadHook.h"

int main(int argc, char** argv) {
  objc::runLoadHooks();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
