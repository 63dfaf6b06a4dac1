/*
 * Checks that calls by name which throw come back as nil and leave one log line each. A class
 * registered for the test throws from both of its selectors, and a table of cases runs it through
 * three entry points of OLUtils.
 */
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

class OLUtilsReflectionTest : public testing::LibraryTest {};

TEST_F(OLUtilsReflectionTest, ACallThatThrowsAnswersNilAndIsLogged) {
  const auto fails = [](const objc::Arguments&) -> objc::Value { throw std::runtime_error("no access"); };
  // Both spellings are needed: performClass and invoke send "fail" without arguments, reflectClass
  // sends "fail:" with one.
  objc::ClassRegistrar registered = objc::ClassRegistrar::replacing(
      objc::Class("Throwing").classMethod("fail", fails).classMethod("fail:", fails));
  struct Case {
    const char* name;
    std::function<objc::Value()> call;
  };
  const Case cases[] = {
      {"performClass", [] { return OLUtils::performClass("Throwing", "fail"); }},
      {"reflectClass", [] { return OLUtils::reflectClass("Throwing", "fail:", {1}, 1); }},
      {"invoke",
       [] {
         // Starts as a non-nil value, so the nil seen later proves that invoke overwrote it.
         objc::Value answer = 1;
         OLUtils::invoke(objc::lookUpClass("Throwing"), "fail", {}, &answer);
         return answer;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call().isNil());
  }
  const auto lines = logManager_.linesWithFormat("A call of %@ by name failed: %@");
  ASSERT_EQ(lines.size(), std::size(cases));
  EXPECT_EQ(lines[0].arguments, (nlohmann::json{"fail", "no access"}));
}

}  // namespace
}  // namespace olcommon
