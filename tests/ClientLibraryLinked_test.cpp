// The client library as the app links it: its classes found by name and its class-load hooks run.

#include <gtest/gtest.h>

#include "platform/objc/Registry.h"

namespace {

// Whether the log manager knows the component: only registered ones allow errors.
bool logComponentRegistered(int component) {
  return objc::performClassMethod("OLCommonLogManager", "checkValidCommonLogLevel:withLogFlag:", {component, 1})
      .boolean()
      .value_or(false);
}

TEST(ClientLibraryLinkedTest, TheAppHasTheLibraryClassesAndTheirClassLoadHooksRan) {
  std::shared_ptr<const objc::Class> analytics = objc::lookUpClass("Metrova");
  ASSERT_TRUE(analytics);
  EXPECT_TRUE(analytics->respondsToSelector("setLogEnabled:"));
  EXPECT_TRUE(logComponentRegistered(1)) << "the core's hook";
  EXPECT_TRUE(logComponentRegistered(2)) << "the analytics hook";
  EXPECT_TRUE(logComponentRegistered(3)) << "the push hook";
  std::shared_ptr<const objc::Class> push = objc::lookUpClass("Notivo");
  ASSERT_TRUE(push);
  EXPECT_TRUE(push->respondsToSelector("startWithAppkey:"));
  EXPECT_TRUE(objc::lookUpClass("OLPushManager"));
}

}  // namespace
