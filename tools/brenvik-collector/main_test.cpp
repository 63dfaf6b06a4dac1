/*
 * Runs the built brenvik-collector as a child process and checks its printed lines, its answers
 * and its exit status. One helper class starts the tool, reads its output through a pipe and reaps
 * it. The tests that send requests first read the line naming the endpoint, which the tool prints
 * once it listens and has written its certificate file, then route a temporary device there and
 * make it trust that file. Ending the tool yields the rest of its output, where the printed
 * requests are looked for.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OLCommon/testing/HandBuiltEnvelope.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/URLLoading.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The tool running with its standard output and error on a pipe.
class RunningCollector {
 public:
  // Takes the arguments by value, since the program's path is put in front of them and argv points
  // into these very strings.
  explicit RunningCollector(std::vector<std::string> arguments) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams share one pipe, so a test sees complaints and ordinary output alike, in the
    // order written.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    arguments.insert(arguments.begin(), foundation::besideExecutable(BRENVIK_COLLECTOR).string());
    std::vector<char*> argv;
    // These pointers hold only while the vector is left alone, so the path had to be inserted
    // before; the list must end with a null pointer.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, arguments.front().c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start the tool");
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end. Were this one left open, reading would never
    // meet the end of the output and finish() would hang.
    close(ends[1]);
    output_ = fdopen(ends[0], "r");
  }
  ~RunningCollector() {
    // A failed ASSERT leaves the test early; the child is then still stopped and reaped here.
    // After finish() pid_ is -1 and nothing is left to do.
    if (pid_ > 0) finish();
  }

  // The next line of output; empty at its end.
  std::string line() {
    std::string text;
    // An int, so that EOF stays distinct from each byte value. A blank line comes back as "\n", so
    // an empty result means the end alone.
    for (int c; (c = std::fgetc(output_)) != EOF;) {
      text.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return text;
  }

  // Interrupts the tool, or lets it end by itself; the rest of its output and its status.
  enum class Ending { interrupted, byItself };
  std::pair<std::string, int> finish(Ending ending = Ending::interrupted) {
    // The tool blocks SIGTERM and waits for it with sigwait, so it ends with status 0. Before the
    // mask is set the signal would kill it, so read a line of output first.
    if (ending == Ending::interrupted) kill(pid_, SIGTERM);
    std::string rest;
    // Read to the end before waiting: a tool blocked on a full pipe would never exit.
    for (std::string next; !(next = line()).empty();) rest += next;
    std::fclose(output_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // -1 marks an end by a signal, which no exit status, 0 to 255, can be mistaken for.
    return {rest, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(BrenvikCollectorTest, ADeviceRoutedToItHasItsEnvelopesPrintedDecoded) {
  const foundation::testing::TemporaryDirectory folder;
  const fs::path ca = folder / "ca.pem";
  RunningCollector tool({"--ca", ca.string(), "--host", "extra.example.test"});
  const std::string served = tool.line();
  ASSERT_EQ(served.rfind("brenvik-collector on 127.0.0.1:", 0), 0u) << served;
  // Each host is printed after a space, so the spaces around the name match it whole; the --host
  // names come last, hence the line break after the next one.
  EXPECT_NE(served.find(" ulogs.ostrel.brenvik.test "), std::string::npos) << served;
  EXPECT_NE(served.find(" extra.example.test\n"), std::string::npos) << served;
  const std::string endpoint = served.substr(served.find("127.0.0.1:"), served.find(" for") - served.find("127.0.0.1:"));
  EXPECT_EQ(tool.line(), "CA in " + ca.string() + "; on a device: brenvik-device route '*' " + endpoint +
                             " && brenvik-device trust " + ca.string() + "\n");

  device::testing::TemporaryDevice device;
  network::NetworkSettings settings(*device);
  ASSERT_TRUE(settings.setRoute("*", endpoint));
  ASSERT_TRUE(settings.trust(foundation::readFile(ca).value_or("")));
  foundation::Result<network::Response> answer =
      network::send({"https://ulogs.ostrel.brenvik.test/zcfg", network::Method::post, {{"Msg-Type", "envelope/json"}},
                     olcommon::testing::HandBuiltEnvelope().bytes(), 10});
  ASSERT_TRUE(answer) << answer.error().cause;
  EXPECT_EQ(answer.value().statusCode, 200);

  const auto [output, status] = tool.finish();
  EXPECT_EQ(status, 0) << output;
  // The two starting lines are already read, so the rest must begin with the request.
  EXPECT_EQ(output.rfind("POST https://ulogs.ostrel.brenvik.test/zcfg  (", 0), 0u) << output;
  EXPECT_NE(output.find("  Msg-Type: envelope/json\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  sound: "), std::string::npos) << output;
  EXPECT_NE(output.find("\"app_version\": \"3.2.0\""), std::string::npos) << output;
}

TEST(BrenvikCollectorTest, ItServesTheMessagesOfAFileAndPrintsTheMessageRequests) {
  const foundation::testing::TemporaryDirectory folder;
  ASSERT_TRUE(foundation::writeFile(folder / "card.png", "picture"));
  ASSERT_TRUE(foundation::writeFile(folder / "messages.json", R"({"cards": {"home": {"msg_id": "c1", "msg_type": 2,
      "msg_info": {"image": {"imageurl": "card.png"}}}}})"));
  RunningCollector tool({"--ca", (folder / "ca.pem").string(), "--messages", (folder / "messages.json").string()});
  const std::string served = tool.line();
  const std::string endpoint = served.substr(served.find("127.0.0.1:"), served.find(" for") - served.find("127.0.0.1:"));
  // Passes over the line about the certificate file.
  tool.line();

  device::testing::TemporaryDevice device;
  network::NetworkSettings settings(*device);
  ASSERT_TRUE(settings.setRoute("*", endpoint));
  ASSERT_TRUE(settings.trust(foundation::readFile(folder / "ca.pem").value_or("")));
  // Returns a failure as text, since ASSERT macros cannot be used in a function that returns a
  // value; the comparison then shows the cause.
  auto post = [](const std::string& path, const std::string& body) {
    foundation::Result<network::Response> answer =
        network::send({"https://push.ostrel.brenvik.test" + path, network::Method::post,
                       {{"Content-Type", "application/json"}}, body, 10});
    return answer ? answer.value().body : "failed: " + answer.error().localizedDescription;
  };
  // The file names the picture relative to its own folder; the answer must name it by a full URL
  // on the service's host.
  EXPECT_NE(post("/admsg/v2/getmsg", R"({"label":"home"})")
                .find(R"("imageurl":"https://push.ostrel.brenvik.test/pictures/card.png")"),
            std::string::npos);
  EXPECT_EQ(post("/admsg/v2/stats", R"({"msg_id":"c1","num_display":1})"), R"({"success":"ok"})");

  const auto [output, status] = tool.finish();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("POST https://push.ostrel.brenvik.test/admsg/v2/stats  ("), std::string::npos) << output;
  EXPECT_NE(output.find("    \"num_display\": 1\n"), std::string::npos) << "the report as JSON\n" << output;
  EXPECT_EQ(output.find("not an envelope"), std::string::npos) << output;

  // The same card without its "msg_id": the tool reads the file before it serves, so it refuses it
  // at start.
  ASSERT_TRUE(foundation::writeFile(folder / "messages.json", R"({"cards": {"home": {"msg_type": 2}}})"));
  RunningCollector refused({"--ca", (folder / "ca.pem").string(), "--messages", (folder / "messages.json").string()});
  // No signal is sent, as it could arrive before the tool exits by itself and change the status.
  const auto [complaint, refusedStatus] = refused.finish(RunningCollector::Ending::byItself);
  EXPECT_EQ(refusedStatus, 2);
  EXPECT_NE(complaint.find("card \"home\" has no \"msg_id\" text"), std::string::npos) << complaint;
}

// Bad arguments end with a complaint, the usage and status 2; asking for help prints the usage and
// what the options do, with status 0.
TEST(BrenvikCollectorTest, BadArgumentsEndWithStatusTwoAndHelpWithZero) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string startsWith;
  };
  // 70000 is above the highest port, 65535. "--colour" is refused by its name, before its value is
  // looked at.
  for (const Case& c : std::vector<Case>{{{"--port", "70000"}, 2, "not a port: 70000\nusage: brenvik-collector"},
                                         {{"--port"}, 2, "--port needs a value\nusage: brenvik-collector"},
                                         {{"--colour", "red"}, 2, "unknown option --colour\nusage: brenvik-collector"},
                                         {{"--bogus"}, 2, "unknown option --bogus\nusage: brenvik-collector"},
                                         {{"extra"}, 2, "unknown argument extra\nusage: brenvik-collector"},
                                         {{"--help"}, 0, "usage: brenvik-collector"},
                                         {{"-h"}, 0, "usage: brenvik-collector"}}) {
    SCOPED_TRACE(c.arguments.front());
    RunningCollector tool(c.arguments);
    const std::string first = tool.line();
    const auto [rest, status] = tool.finish(RunningCollector::Ending::byItself);
    const std::string output = first + rest;
    EXPECT_EQ(status, c.status) << output;
    EXPECT_EQ(output.rfind(c.startsWith, 0), 0u) << output;
    // The usage has "[--messages FILE]" in brackets; only the help's list has the name after two
    // spaces, so this tells whether the full help was printed.
    EXPECT_EQ(output.find("  --messages FILE ") != std::string::npos, c.status == 0) << output;
  }
}

}  // namespace
