/*
 * Checks the runtime calls that add, replace and exchange methods, walk superclasses, check
 * arguments and restore snapshots, using small class trees registered inside each test.
 * RuntimeHierarchy keeps its classes registered while it is in scope. A helper then asks a fresh
 * instance, by class name, what it answers, while another calls an implementation directly, so
 * what a method object holds can be compared with what the class does. The method tables belong to
 * the whole process, so a scope that changes them builds its own hierarchy first. Refused calls
 * are recognised by the text they write to stderr.
 */
#include "platform/objc/Runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/objc/Registry.h"
#include "platform/objc/RuntimeSnapshot.h"

namespace objc {
namespace {

using ::testing::HasSubstr;

// The text is captured by value, so the method stays usable after this call returns. It ignores
// its receiver and arguments, which lets it run on an instance of another class.
InstanceMethod answering(std::string text) {
  return [text](Object&, const Arguments&) -> Value { return text; };
}

// "RtBase" answers greet; "RtOwn" under it answers greet itself, "RtHeir" inherits it and
// "RtLone", under the root, lacks it. Each has a method of its own named "spare".
struct RuntimeHierarchy {
  // Declared before its subclasses, so it is registered first and, since members are destroyed in
  // reverse order, is the last to go.
  ClassRegistrar base{Class("RtBase").instanceMethod("greet", answering("base"))};
  ClassRegistrar own{Class("RtOwn").superclass("RtBase").instanceMethod("greet", answering("own")).instanceMethod(
      "spare", answering("spare"))};
  ClassRegistrar heir{Class("RtHeir").superclass("RtBase").instanceMethod("spare", answering("spare"))};
  ClassRegistrar lone{Class("RtLone").instanceMethod("spare", answering("spare"))};
};

// What an instance of the class answers to the selector, "nil" for nothing.
std::string answer(std::string_view className, std::string_view selector = "greet") {
  // A new lookup and a new instance on each call, so the answer reflects the method tables as they
  // stand now. The class must be registered, as the pointer is used unchecked.
  std::shared_ptr<Object> object = lookUpClass(className)->makeInstance();
  return object->perform(selector).text().value_or("nil");
}

// Calls the implementation without any lookup by selector. "null" means there was no
// implementation, "nil" that it ran and gave no text. A non-null one needs a RuntimeHierarchy in
// scope, since the receiver is an RtLone.
std::string run(const IMP& imp) {
  if (!imp) return "null";
  std::shared_ptr<Object> object = lookUpClass("RtLone")->makeInstance();
  return (*imp)(*object, {}).text().value_or("nil");
}

TEST(ObjcRuntimeTest, EachCallOnAClassThatHasTheMethodInheritsItOrLacksIt) {
  // One implementation serves all rows: it holds just its text and belongs to no class, so it
  // outlives each hierarchy it is added to.
  const IMP replacement = imp_implementationWithBlock(answering("new"));
  struct Case {
    const char* subject;
    const char* found;       // what the method class_getInstanceMethod finds runs
    // greet is registered without an encoding and its selector has no colon, so it gets "@@:". A
    // method that was not found has an empty encoding.
    const char* encoding;
    bool added;              // class_addMethod
    const char* afterAdd;    // the subject, then its superclass
    const char* baseAfterAdd;
    const char* replaced;    // what class_replaceMethod gave back runs
    const char* afterReplace;
    // For RtOwn the two methods swap within the class: greet answers "spare" and spare answers
    // "own". For RtHeir the greet found is the one in RtBase, so RtBase now answers "spare" too.
    // For RtLone there is no greet to exchange, so both selectors keep their answers.
    const char* afterExchange;  // greet exchanged with the subject's spare: greet, spare, the base's greet
    const char* spareAfterExchange;
    const char* baseAfterExchange;
  };
  const Case cases[] = {
      {"RtOwn", "own", "@@:", false, "own", "base", "own", "new", "spare", "own", "base"},
      // The inherited method is the superclass's own: exchanging it changes the superclass too,
      // which is why an exchange adds the method to the subclass first.
      {"RtHeir", "base", "@@:", true, "new", "base", "null", "new", "spare", "base", "spare"},
      {"RtLone", "null", "", true, "new", "base", "null", "new", "nil", "spare", "base"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    {
      // Each of the three blocks starts from a new hierarchy, so adding, replacing and exchanging
      // are measured from the same starting point.
      RuntimeHierarchy h;
      const std::shared_ptr<const Class> subject = lookUpClass(c.subject);
      // Looked up before the add, so for RtHeir this is the inherited method, not the one added
      // below.
      const Method found = class_getInstanceMethod(subject, "greet");
      EXPECT_EQ(run(method_getImplementation(found)), c.found);
      EXPECT_EQ(method_getTypeEncoding(found), c.encoding);
      EXPECT_EQ(found.name(), std::string(c.found) == "null" ? "" : "greet");

      // The add is refused just where the class itself has the method. RtHeir merely inherits
      // greet, so the add succeeds and hides the superclass's method without changing it.
      EXPECT_EQ(class_addMethod(subject, "greet", replacement, "@@:"), c.added);
      EXPECT_EQ(answer(c.subject), c.afterAdd);
      EXPECT_EQ(answer("RtBase"), c.baseAfterAdd);
    }
    {
      RuntimeHierarchy h;
      // Gives back the implementation the class itself had. RtHeir gets null although it inherits
      // a greet, because the replacement is then added to RtHeir as a new method.
      EXPECT_EQ(run(class_replaceMethod(lookUpClass(c.subject), "greet", replacement, "@@:")), c.replaced);
      EXPECT_EQ(answer(c.subject), c.afterReplace);
      // The replacement lands on the subject alone, even when the method was inherited.
      EXPECT_EQ(answer("RtBase"), "base");
    }
    {
      RuntimeHierarchy h;
      const std::shared_ptr<const Class> subject = lookUpClass(c.subject);
      ::testing::internal::CaptureStderr();
      method_exchangeImplementations(class_getInstanceMethod(subject, "greet"), class_getInstanceMethod(subject, "spare"));
      const std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(answer(c.subject), c.afterExchange);
      EXPECT_EQ(answer(c.subject, "spare"), c.spareAfterExchange);
      EXPECT_EQ(answer("RtBase"), c.baseAfterExchange);
      // A log line is expected exactly when greet was not found, which is the RtLone row; a valid
      // exchange is silent.
      EXPECT_EQ(log.empty(), std::string(c.found) != "null") << log;
    }
  }
}

TEST(ObjcRuntimeTest, SuperclassesNamesAndTheRoot) {
  RuntimeHierarchy h;
  std::vector<std::string> chain;
  // The walk stops at the null superclass of the root. RtBase names no superclass, yet NSObject
  // follows it in the chain.
  for (auto k = lookUpClass("RtOwn"); k; k = class_getSuperclass(k)) chain.push_back(NSStringFromClass(k));
  EXPECT_EQ(chain, (std::vector<std::string>{"RtOwn", "RtBase", "NSObject"}));
  EXPECT_TRUE(isSubclassOf(lookUpClass("RtHeir"), "RtBase"));
  EXPECT_FALSE(isSubclassOf(lookUpClass("RtLone"), "RtBase"));
  // The temporary instance lives until the end of the full expression, so the reference passed on
  // stays valid for both calls.
  EXPECT_EQ(NSStringFromClass(object_getClass(*lookUpClass("RtHeir")->makeInstance())), "RtHeir");
  EXPECT_EQ(NSStringFromClass(nullptr), "");
  EXPECT_EQ(class_getSuperclass(nullptr), nullptr);

  // Class methods are inherited too; a superclass that names its subclass ends the walk.
  ClassRegistrar loopA(Class("RtLoopA").superclass("RtLoopB").classMethod("ping", [](const Arguments&) -> Value {
    return "pong";
  }));
  // The two classes now name each other. ping is found one step up, from RtLoopB to RtLoopA,
  // before the loop matters.
  ClassRegistrar loopB(Class("RtLoopB").superclass("RtLoopA"));
  EXPECT_EQ(lookUpClass("RtLoopB")->perform("ping").text(), "pong");
  // Neither greet nor NSObject is on the loop, so this check and the next never run out of
  // superclasses: they can return only if the walk gives up by itself.
  EXPECT_FALSE(lookUpClass("RtLoopB")->instancesRespondToSelector("greet"));
  EXPECT_FALSE(isSubclassOf(lookUpClass("RtLoopA"), "NSObject"));
}

TEST(ObjcRuntimeTest, ArgumentsTheEncodingDoesNotTakeAnswerNilWithALogLineAndRunNothing) {
  int runs = 0;
  // All methods of RtTyped share this counter by reference, so a single number shows whether any
  // of them ran.
  auto counting = [&runs](Object&, const Arguments&) -> Value { return ++runs; };
  ClassRegistrar registrar(Class("RtTyped")
                               .instanceMethod("flag:", "v@:B", counting)
                               .instanceMethod("count:", "i@:q", counting)
                               .instanceMethod("ratio:", "v24@0:8d16", counting)
                               .instanceMethod("name:", "v@:*", counting)
                               .instanceMethod("then:", "v@:@?", counting)
                               .instanceMethod("any:", counting));
  std::shared_ptr<Object> object = lookUpClass("RtTyped")->makeInstance();
  // Spelled as a Block because a bare lambda would need two user-defined conversions to become a
  // Value, and the language applies just one implicitly.
  const Block block = [](const Arguments&) -> Value { return {}; };
  struct Case {
    const char* selector;
    Arguments arguments;
    std::optional<std::string> refusal;  // nullopt: the method runs
  };
  // The digits in "v24@0:8d16" are skipped, which leaves one argument code, d. "any:" has no
  // encoding, so its one colon gives one argument that admits any value, but the count is still
  // checked: an empty list is refused.
  const Case cases[] = {
      {"flag:", {true}, std::nullopt},
      {"flag:", {1}, std::nullopt},
      {"flag:", {"yes"}, "argument 1 is \"B\", given text"},
      {"flag:", {}, "takes 1 arguments, given 0"},
      {"flag:", {true, false}, "takes 1 arguments, given 2"},
      {"count:", {7}, std::nullopt},
      {"count:", {2.5}, "argument 1 is \"q\", given a number"},
      {"ratio:", {2.5}, std::nullopt},
      {"ratio:", {nullptr}, "argument 1 is \"d\", given nil"},
      {"name:", {nullptr}, std::nullopt},
      {"name:", {Value::data("x")}, "argument 1 is \"*\", given data"},
      {"then:", {block}, std::nullopt},
      {"then:", {nlohmann::json::object()}, "argument 1 is \"@?\", given a dictionary"},
      {"any:", {object}, std::nullopt},
      {"any:", {}, "takes 1 arguments, given 0"},
      {"missing:", {1}, "RtTyped has no instance method missing:"},
  };
  for (const Case& c : cases) {
    // The refusal is part of the trace because several rows share a selector.
    SCOPED_TRACE(c.selector + ::testing::PrintToString(c.refusal));
    // The counter is not reset between rows, so each row compares with the count just before its
    // own call.
    const int before = runs;
    ::testing::internal::CaptureStderr();
    const Value result = object->perform(c.selector, c.arguments);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.refusal) {
      EXPECT_TRUE(result.isNil());
      EXPECT_EQ(runs, before);
      EXPECT_THAT(log, HasSubstr(*c.refusal));
      // The same ending is expected for a wrong count, a wrong type and a selector the class
      // lacks.
      EXPECT_THAT(log, HasSubstr("answers nil"));
    } else {
      EXPECT_EQ(runs, before + 1);
      EXPECT_EQ(log, "");
    }
  }
}

TEST(ObjcRuntimeTest, MisuseChangesNothing) {
  RuntimeHierarchy h;
  const std::shared_ptr<const Class> lone = lookUpClass("RtLone");
  const IMP replacement = imp_implementationWithBlock(answering("new"));
  ::testing::internal::CaptureStderr();
  // Structures are outside the supported encodings, so the parse fails at the opening brace.
  EXPECT_FALSE(class_addMethod(lone, "greet", replacement, "{CGRect=dd}@:"));
  // The result code is missing: two codes are read where at least result, receiver and selector
  // are needed.
  EXPECT_FALSE(class_addMethod(lone, "greet", replacement, "@:"));
  EXPECT_FALSE(class_addMethod(lone, "greet", nullptr, "@@:"));
  EXPECT_FALSE(class_addMethod(nullptr, "greet", replacement, "@@:"));
  // The encoding has void as an argument, which is refused. Null is also what a successful first
  // replacement gives back, so the check below that greet is still absent is what proves nothing
  // was added.
  EXPECT_EQ(class_replaceMethod(lone, "greet", replacement, "v@:v"), nullptr);
  // Neither method exists, so both arguments are methods that were not found.
  method_exchangeImplementations(class_getInstanceMethod(lone, "greet"), class_getInstanceMethod(lone, "unknown"));
  EXPECT_EQ(imp_implementationWithBlock(nullptr), nullptr);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("cannot read the type encoding \"{CGRect=dd}@:\""));
  EXPECT_THAT(log, HasSubstr("method_exchangeImplementations needs two methods"));
  EXPECT_FALSE(lone->instancesRespondToSelector("greet"));
  EXPECT_EQ(answer("RtLone", "spare"), "spare");
  // Building a class with an unreadable encoding throws, while the runtime calls above log and
  // return. A "?" is accepted only directly after "@".
  EXPECT_THROW(Class("RtBad").instanceMethod("x", "?", answering("x")), std::invalid_argument);
}

TEST(ObjcRuntimeTest, ACallUnderWayFinishesWithTheImplementationItFound) {
  RuntimeHierarchy h;
  const std::shared_ptr<const Class> own = lookUpClass("RtOwn");
  std::vector<std::string> heard;
  // The method replaces itself while it runs; the running call is not disturbed.
  class_replaceMethod(own, "greet", imp_implementationWithBlock([&](Object& self, const Arguments&) -> Value {
                        // After this the table no longer holds the running method, yet the next
                        // line still uses its captures. That works only if the call keeps its
                        // implementation alive until it returns.
                        class_replaceMethod(own, "greet", imp_implementationWithBlock(answering("later")), "@@:");
                        heard.push_back(self.perform("spare").text().value_or("nil"));
                        return "first";
                      }),
                      "@@:");
  // The call under way returns its own text; the replacement it made is seen from the next call
  // on.
  EXPECT_EQ(answer("RtOwn"), "first");
  EXPECT_EQ(answer("RtOwn"), "later");
  // One entry shows that the first implementation ran exactly once.
  EXPECT_EQ(heard, std::vector<std::string>{"spare"});
}

// What the tests of one process rely on: the runtime returns to a snapshot, whatever was added,
// exchanged, replaced or registered for good since; a registrar's class is left to its registrar.
TEST(ObjcRuntimeTest, ASnapshotPutsBackTheMethodsAndTheClassesRegisteredForGood) {
  RuntimeHierarchy h;
  const std::shared_ptr<const Class> own = lookUpClass("RtOwn");
  const std::shared_ptr<const Class> lone = lookUpClass("RtLone");
  // Taken after the hierarchy is registered, so its classes and their original methods are part of
  // what is restored.
  const RuntimeSnapshot snapshot = RuntimeSnapshot::take();
  {
    ASSERT_TRUE(class_addMethod(lone, "greet", imp_implementationWithBlock(answering("added")), "@@:"));
    method_exchangeImplementations(class_getInstanceMethod(own, "greet"), class_getInstanceMethod(own, "spare"));
    class_replaceMethod(lookUpClass("RtBase"), "greet", imp_implementationWithBlock(answering("replaced")), "@@:");
    ASSERT_TRUE(registerClass(Class("RtForGood")));
    // Scoped to this block: the class must survive the restore but be gone before the final
    // comparison.
    const ClassRegistrar scoped(Class("RtScoped"));
    // These three checks prove that the changes took effect, so the restore has something to undo.
    // RtHeir shows the replacement in RtBase through inheritance.
    EXPECT_EQ(answer("RtLone"), "added");
    EXPECT_EQ(answer("RtOwn"), "spare");
    EXPECT_EQ(answer("RtHeir"), "replaced");

    snapshot.restore();
    EXPECT_FALSE(lone->instancesRespondToSelector("greet"));
    EXPECT_EQ(answer("RtOwn"), "own");
    EXPECT_EQ(answer("RtOwn", "spare"), "spare");
    EXPECT_EQ(answer("RtHeir"), "base");
    EXPECT_EQ(lookUpClass("RtForGood"), nullptr);
    EXPECT_NE(lookUpClass("RtScoped"), nullptr);
  }
  // RtScoped has been unregistered by the end of the block, so a new snapshot should equal the
  // first.
  EXPECT_TRUE(RuntimeSnapshot::take() == snapshot);
}

}  // namespace
}  // namespace objc
