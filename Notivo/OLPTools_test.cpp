/*
 * Runs handleResponeString over a table of answer texts and checks the number of handler calls,
 * whether a result came with the call, and the error code. The rows cover success, "errors" of
 * several JSON kinds, answers with neither, text that is no JSON object, and empty text with and
 * without a connection error.
 */
#include "Notivo/OLPTools.h"

#include <gtest/gtest.h>

#include "OLCommon/testing/LibraryTest.h"

namespace notivo {
namespace {

class OLPToolsAnswerTest : public olcommon::testing::LibraryTest {};

// Whatever the service answers, its handler hears exactly once.
TEST_F(OLPToolsAnswerTest, EveryAnswerEndsInExactlyOneCall) {
  // Its code is none of the OLPErrorType values, so the last row shows that the connection's own
  // error is passed on and not replaced by error 0.
  const foundation::Error offline{"NSURLErrorDomain", -1009, "offline"};
  struct Case {
    std::string text;
    std::optional<foundation::Error> connection;
    bool result;              // a parsed answer is handed on
    // The expected code alone; none means that the handler must hear no error.
    std::optional<long> error;
  };
  // "[]" is handed on as a result along with its error, while a bare 5 or null brings no result,
  // just like "<html>".
  const std::vector<Case> cases = {
      {R"({"success":"ok"})", std::nullopt, true, std::nullopt},
      {R"({"errors":{"code":7}})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":"no such device"})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":[]})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":[{"code":7}]})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":5})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":true})", std::nullopt, true, kOLPErrorServerFailure},
      {R"({"errors":null})", std::nullopt, true, kOLPErrorBadResponse},
      {R"({"success":""})", std::nullopt, true, kOLPErrorBadResponse},
      {R"({})", std::nullopt, true, kOLPErrorBadResponse},
      {"[]", std::nullopt, true, kOLPErrorBadResponse},
      {"5", std::nullopt, false, kOLPErrorBadResponse},
      {"null", std::nullopt, false, kOLPErrorBadResponse},
      {"<html>", std::nullopt, false, kOLPErrorBadResponse},
      {"", std::nullopt, false, kOLPErrorNoResponse},
      {"", offline, false, -1009},
  };
  for (const Case& c : cases) {
    // Names the answer text in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.text);
    int calls = 0;
    std::optional<nlohmann::json> heardResult;
    std::optional<foundation::Error> heardError;
    OLPTools::handleResponeString(c.text, c.connection,
                                  [&](std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
                                    ++calls;
                                    heardResult = std::move(result);
                                    heardError = std::move(error);
                                  });
    // The handler must have run before handleResponeString returned. A wrong count ends the test
    // here, because the heard values would then be missing or overwritten by a later call.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(heardResult.has_value(), c.result);
    // Both sides are optional codes, so an unexpected error and a missing one fail alike.
    EXPECT_EQ(heardError ? std::optional(heardError->code) : std::nullopt, c.error);
  }
}

}  // namespace
}  // namespace notivo
