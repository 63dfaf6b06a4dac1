#include "platform/objc/Registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/objc/LoadHook.h"

namespace objc {
namespace {

// An instance that counts its calls, made by the class's factory.
class Counter final : public Object {
 public:
  using Object::Object;
  int count = 0;
};

// Builds a new class on each call, so every test registers its own. "echo:" returns its first
// argument, or nil without one; "call:with:" runs its first argument as a block on the second.
Class counterClass() {
  return Class("TestCounter")
      .classMethod("echo:", [](const Arguments& a) -> Value { return a.empty() ? Value() : a[0]; })
      .classMethod("call:with:", [](const Arguments& a) -> Value { return (*a.at(0).block())({a.at(1)}); })
      .classMethod("fail", [](const Arguments&) -> Value { throw std::runtime_error("failed on purpose"); })
      .instances([](std::shared_ptr<const Class> c) { return std::make_shared<Counter>(std::move(c)); })
      .instanceMethod("increment", [](Object& self, const Arguments&) -> Value {
        return ++static_cast<Counter&>(self).count;
      });
}

TEST(ClassRegistryTest, ClassesAnswerTheirSelectorsAndNothingElse) {
  ClassRegistrar registrar(counterClass());
  std::shared_ptr<const Class> found = lookUpClass("TestCounter");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->respondsToSelector("echo:"));
  // "increment" belongs to instances, so the class itself does not answer it. The check on a for
  // "echo:" below is the reverse case.
  EXPECT_FALSE(found->respondsToSelector("increment"));
  EXPECT_TRUE(found->instancesRespondToSelector("increment"));

  std::shared_ptr<Object> a = found->makeInstance(), b = found->makeInstance();
  EXPECT_EQ(a->perform("increment").integer(), 1);
  EXPECT_EQ(a->perform("increment").integer(), 2);
  // The count lives in the instance: a has reached 2 while b still starts at 1.
  EXPECT_EQ(b->perform("increment").integer(), 1);
  EXPECT_EQ(&a->objcClass(), found.get());

  // An unknown selector gives nil instead of throwing, both on the class and on an instance.
  EXPECT_TRUE(found->perform("noSuchSelector:", {1}).isNil());
  EXPECT_TRUE(a->perform("echo:", {1}).isNil());
  EXPECT_FALSE(a->respondsToSelector("echo:"));
  EXPECT_EQ(lookUpClass("NoSuchClass"), nullptr);
  EXPECT_TRUE(performClassMethod("NoSuchClass", "echo:", {1}).isNil());
  // An exception thrown inside a method passes through the call by name to the caller.
  EXPECT_THROW(performClassMethod("TestCounter", "fail"), std::runtime_error);
}

TEST(ClassRegistryTest, EveryKindOfValueTravelsThroughACall) {
  ClassRegistrar registrar(counterClass());
  auto echo = [](Value v) { return performClassMethod("TestCounter", "echo:", {std::move(v)}); };
  EXPECT_TRUE(echo(nullptr).isNil());
  EXPECT_EQ(echo(true).boolean(), true);
  EXPECT_EQ(echo(-7).integer(), -7);
  EXPECT_EQ(echo(2.5).plist(), 2.5);
  EXPECT_EQ(echo("7.2.5").text(), "7.2.5");
  // The explicit length of 2 keeps the leading zero byte; built from a plain C string, the value
  // would be empty.
  EXPECT_EQ(echo(Value::data(std::string("\0\xff", 2))).dataBytes(), std::string("\0\xff", 2));
  const nlohmann::json dictionary = {{"zdata", "x"}, {"list", {1, 2}}};
  EXPECT_EQ(echo(dictionary).plist(), dictionary);
  EXPECT_EQ(echo(nlohmann::json::array({"a"})).plist(), nlohmann::json::array({"a"}));
  std::shared_ptr<Object> instance = lookUpClass("TestCounter")->makeInstance();
  EXPECT_EQ(echo(instance).object(), instance);

  // A block travels as an argument like other values: it receives 21 and returns 21 * 2 = 42.
  Value doubled = performClassMethod(
      "TestCounter", "call:with:", {Block([](const Arguments& a) -> Value { return *a[0].integer() * 2; }), 21});
  EXPECT_EQ(doubled.integer(), 42);
  // Kinds do not pass for one another.
  EXPECT_EQ(echo("1").integer(), std::nullopt);
  EXPECT_EQ(echo(1).text(), std::nullopt);
  EXPECT_EQ(echo(instance).plist(), nullptr);
}

TEST(ClassRegistryTest, ARegistrarsScopeAddsADoubleOrHidesAClassAndThenRestoresIt) {
  device::testing::TemporaryDevice device;
  // Remembered so that the end of the scopes below can be shown to bring back this very answer.
  const Value real = performClassMethod("Halvex", "halvexid");
  ASSERT_TRUE(real.text());
  {
    ClassRegistrar fake = ClassRegistrar::replacing(Class("Halvex").classMethod("halvexid", [](const Arguments&) -> Value { return "fake"; }));
    EXPECT_EQ(performClassMethod("Halvex", "halvexid").text(), "fake");
    {
      // The hiding is now the latest registration, so it wins over the fake. When it ends, the
      // fake answers again, not the real class.
      ClassRegistrar hidden = ClassRegistrar::hiding("Halvex");
      EXPECT_EQ(lookUpClass("Halvex"), nullptr);
    }
    EXPECT_EQ(performClassMethod("Halvex", "halvexid").text(), "fake");
  }
  EXPECT_EQ(performClassMethod("Halvex", "halvexid").text(), real.text());

  // Registrars of one name may end in any order; the latest one alive decides.
  auto standIn = [](int n) {
    // Held on the heap so that the test can end the registrars in an order that nested scopes
    // would not allow. The registrar cannot be copied or moved; the new expression builds it in
    // place from the returned value.
    return std::unique_ptr<ClassRegistrar>(new ClassRegistrar(
        ClassRegistrar::replacing(Class("TestScoped").classMethod("n", [n](const Arguments&) -> Value { return n; }))));
  };
  auto first = standIn(1);
  auto second = standIn(2);
  // Ending the earlier registrar leaves the later one's answer, 2. Once both are gone the name is
  // unknown, since no class was registered under it before.
  first.reset();
  EXPECT_EQ(performClassMethod("TestScoped", "n").integer(), 2);
  second.reset();
  EXPECT_EQ(lookUpClass("TestScoped"), nullptr);
}

TEST(ClassRegistryTest, ANameIsRegisteredOnceAndTheFirstClassStays) {
  auto answering = [](int n) {
    return Class("TestOnce").classMethod("n", [n](const Arguments&) -> Value { return n; });
  };
  ClassRegistrar first(answering(1));
  ::testing::internal::CaptureStderr();
  ClassRegistrar second(answering(2));
  EXPECT_EQ(registerClass(answering(3)), nullptr);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(first.registered());
  EXPECT_FALSE(second.registered());
  EXPECT_NE(log.find("a class named TestOnce is registered already; the first one stays"), std::string::npos) << log;
  EXPECT_EQ(performClassMethod("TestOnce", "n").integer(), 1);
  {
    ClassRegistrar standIn = ClassRegistrar::replacing(answering(4));
    EXPECT_EQ(performClassMethod("TestOnce", "n").integer(), 4);
  }
  EXPECT_EQ(performClassMethod("TestOnce", "n").integer(), 1);
  for (const char* name : {"NSObject", "UIResponder", "UIViewController", "UIApplication"}) {
    EXPECT_TRUE(lookUpClass(name)) << name;
  }
}

TEST(ClassRegistryTest, TheOutsideClassesOfTheAppAreThere) {
  device::testing::TemporaryDevice device;
  for (const char* name : {"OLCommonLogManager", "Halvex", "Zidora"}) EXPECT_TRUE(lookUpClass(name)) << name;

  const std::optional<std::string> halvexid = performClassMethod("Halvex", "halvexid").text();
  ASSERT_TRUE(halvexid);
  EXPECT_EQ(halvexid->size(), 32u);
  EXPECT_EQ(performClassMethod("Zidora", "sdkVersion").text(), "2.3.0");
  const std::optional<std::string> zdata = performClassMethod("Zidora", "deviceData").text();
  ASSERT_TRUE(zdata);
  EXPECT_NE(zdata, halvexid);

  // Both identifiers must survive a relaunch of the same device, while a second temporary device
  // must give a different one.
  device.relaunch();
  EXPECT_EQ(performClassMethod("Halvex", "halvexid").text(), halvexid);
  EXPECT_EQ(performClassMethod("Zidora", "deviceData").text(), zdata);
  device::testing::TemporaryDevice other;
  EXPECT_NE(performClassMethod("Halvex", "halvexid").text(), halvexid);
}

TEST(LoadHookTest, HooksRunOnceInTheOrderTheyWereRegistered) {
  std::vector<int> ran;
  // Empties the queue first, so that the calls below run just the two hooks registered here.
  objc::runLoadHooks();  // the test runner's main ran the platform's hooks already
  {
    LoadHook first([&] { ran.push_back(1); });
    LoadHook second([&] { ran.push_back(2); });
    runLoadHooks();
    // Finds the queue empty. If hooks stayed queued after running, the result would be 1, 2, 1, 2.
    // The hooks capture a local vector by reference, so they have to run before the test returns.
    runLoadHooks();
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace objc
