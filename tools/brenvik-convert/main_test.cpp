/*
 * Runs the built converter as a separate process and compares its exit status, streams and output
 * file with what is expected. convert() stores the input in the fixture's directory, starts the
 * program with its three standard streams bound to files there, waits for it to end and reads the
 * results into an Outcome. Tests that pass -o then read the rules from that path themselves. One
 * test also calls the parser in this process on the same text and holds the program to its
 * results. A later convert() overwrites the stream files of the earlier one, so only the Outcome
 * keeps an earlier run.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "Brenvik/FilterListConverter/ELListParser.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"
#include "platform/safari/ContentRuleCompiler.h"
#include "platform/foundation/ExecutablePath.h"

// POSIX leaves this declaration to the program; convert() passes it on so the child runs in the
// test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A status of -1 means that the program did not start or was ended by a signal, so it can never be
// mistaken for an exit status, which lies between 0 and 255.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// GoogleTest builds a new fixture for each test, so files are shared between the runs of one test
// but not between tests.
class BrenvikConvert : public testing::Test {
 protected:
  const fs::path& directory() const { return directory_.path(); }
  // The names stdin, stdout and stderr are taken: convert() truncates those files on each run.
  fs::path file(const std::string& name) const { return directory_ / name; }

  fs::path write(const std::string& name, std::string_view contents) const {
    // A failed write is recorded but does not stop the test; the path is returned all the same.
    EXPECT_TRUE(foundation::writeFile(file(name), contents));
    return file(name);
  }

  // Runs the command with `arguments`, feeding `input` on standard input.
  Outcome convert(const std::vector<std::string>& arguments, std::string_view input = "") const {
    // Files instead of pipes let the child write output of any length while this process only
    // waits; with pipes, a full buffer would block both.
    const fs::path in = write("stdin", input), out = file("stdout"), err = file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string converter = foundation::besideExecutable(BRENVIK_CONVERT).string();
    // posix_spawn wants mutable pointers but does not change the strings. They point into
    // converter and arguments, which both outlive the call, and the list must end with a null
    // pointer.
    std::vector<char*> argv{const_cast<char*>(converter.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Outcome result;
    pid_t pid;
    const int spawned = posix_spawn(&pid, converter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Nothing was started, so there is no child to wait for and the status stays -1.
    if (spawned != 0) return result;
    int status = 0;
    // The wait comes before the reads below, since the output files are complete only once the
    // child has ended.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = foundation::readFile(out).value_or("");
    result.err = foundation::readFile(err).value_or("");
    return result;
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

// Four lines that give two rules and two refusals: the title and the popup line are refused, the
// other two are converted.
constexpr std::string_view kList =
    "! Title: test list\n"
    "||ads.example^$third-party\n"
    "ads$popup\n"
    "example.com##.banner\n";

TEST_F(BrenvikConvert, WritesRulesToTheOutputAndRefusalsToStandardOutput) {
  const fs::path input = write("list.txt", kList), output = file("rules.json");
  Outcome run = convert({input.string(), "-o", output.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "[Unsupported prefix: !] ! Title: test list\n"
            "[Unsupported option(s)] [\"popup\"]\n");
  EXPECT_EQ(run.err, "lines read: 4, rules written: 2, lines refused: 2\n");

  const std::string rules = foundation::readFile(output).value_or("");
  auto compiled = safari::ContentRuleCompiler::compile(rules);
  // Asserted, not expected, because value() below needs a successful result.
  ASSERT_TRUE(compiled.ok()) << compiled.error().localizedDescription;
  EXPECT_EQ(compiled.value().size(), 2u);
  // Rules keep the order of the list: with the title refused, the third-party rule is at index 0
  // and the banner rule at index 1.
  EXPECT_EQ(json::parse(rules)[1]["action"]["selector"], ".banner");
}

// With the rules on standard output, standard output holds nothing else: `> rules.json` works.
TEST_F(BrenvikConvert, ReadsStandardInputAndWritesOnlyTheRulesToStandardOutput) {
  // No argument and a lone "-" both mean standard input. The rules then end with a newline, which
  // they do not get when written through -o, and the refusals move to standard error.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    Outcome run = convert(arguments, "ads$popup\nads\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"([{"action":{"type":"block"},"trigger":{"url-filter":".*ads.*"}}])"
                       "\n");
    EXPECT_EQ(run.err,
              "[Unsupported option(s)] [\"popup\"]\n"
              "lines read: 2, rules written: 1, lines refused: 1\n");
  }
}

// A regular file is replaced atomically with its mode kept; a link, a pipe or a device is written
// through, as other tools do, and stays what it was.
TEST_F(BrenvikConvert, WritesThroughOutputsThatAreNotRegularFiles) {
  const std::string rules = R"([{"action":{"type":"block"},"trigger":{"url-filter":".*ads.*"}}])";

  const fs::path privateFile = write("private.json", "old");
  // Mode 0600 is narrower than the usual 0644, so a replacement created with default permissions
  // would show up in the check below.
  ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
  ASSERT_EQ(convert({"-o", privateFile.string()}, "ads\n").status, 0);
  EXPECT_EQ(foundation::readFile(privateFile), rules);
  EXPECT_EQ(fs::status(privateFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path toStdout = file("to-stdout");
  // The child's standard output is the file convert() opened, so rules written through this link
  // come back in run.out. The input has no refused line, which would otherwise be printed there
  // too.
  fs::create_symlink("/dev/stdout", toStdout);
  Outcome run = convert({"-o", toStdout.string()}, "ads\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, rules);
  EXPECT_TRUE(fs::is_symlink(toStdout));

  const fs::path pipe = file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // O_NONBLOCK also makes the read below return at once if nothing was written; this descriptor is
  // itself a writer, so a blocking read would wait forever. The pipe is read only after the
  // converter has ended, which works because the rules are short enough for its buffer.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // keeps the pipe open for the writer
  ASSERT_GE(reader, 0);
  run = convert({"-o", pipe.string()}, "ads\n");
  EXPECT_EQ(run.status, 0) << run.err;
  char buffer[4096];
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // A failed read gives -1, which must not become a huge length; it is compared as an empty
  // string.
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), rules);
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// Safari takes at most 150,000 rules: more are written, but the run fails and names the way out.
TEST_F(BrenvikConvert, MoreRulesThanSafariTakesFailAndNameTheLimit) {
  std::string list;
  // The bound is inclusive: a0 to a150000 makes 150001 lines, exactly one rule too many.
  for (int i = 0; i <= 150000; ++i) list += "a" + std::to_string(i) + "\n";
  const fs::path output = file("rules.json");
  Outcome run = convert({"-o", output.string()}, list);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("150001 rules are more than Safari takes (150000); keep to them with --limit 150000"),
            std::string::npos)
      << run.err;
  // Counted, not parsed: parsing this much JSON in unoptimised test code takes seconds.
  const std::string rules = foundation::readFile(output).value_or("");
  size_t written = 0;
  // A rule has one "trigger" key, so counting the keys counts the rules; at + 1 moves the search
  // past the last match.
  for (size_t at = rules.find("\"trigger\""); at != std::string::npos; at = rules.find("\"trigger\"", at + 1)) ++written;
  EXPECT_EQ(written, 150001u);
  // The ending shows that the last line was converted and the array closed. The minimum keeps the
  // start of the excerpt from wrapping below zero when the file is shorter than 80 bytes.
  EXPECT_TRUE(rules.starts_with("[{") && rules.ends_with("\".*a150000.*\"}}]")) << rules.substr(rules.size() - std::min<size_t>(rules.size(), 80));

  // The same list cut to exactly the limit passes, so the boundary itself is allowed.
  run = convert({"-o", output.string(), "--limit", "150000"}, list);
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(BrenvikConvert, AppliesLimitExceptionDomainsAndPrettyPrinting) {
  const fs::path output = file("rules.json");
  // The limit stops the rules, not the count: "two" is read but neither written nor counted as
  // refused. The capital in A.example must come out in lower case.
  Outcome run = convert({"--limit", "1", "--except", "A.example", "--except", "b.example", "--pretty", "-o",
                       output.string()},
                      "one\ntwo\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "lines read: 2, rules written: 1, lines refused: 0\n");
  const std::string rules = foundation::readFile(output).value_or("");
  EXPECT_NE(rules.find("\n    \"trigger\" : {"), std::string::npos) << rules;
  // Parsed before comparing, so that only the line above depends on the layout.
  EXPECT_EQ(json::parse(rules), json::parse(R"([{"action":{"type":"block"},
      "trigger":{"url-filter":".*one.*","unless-domain":["a.example","b.example"]}}])"));
}

// The tool reads and converts a list in pieces, on more than one thread: rules, refusals and counts
// are those of the whole text converted at once, lines that span pieces and a limit reached in a
// later piece included.
TEST_F(BrenvikConvert, ConvertsALargeListAsTheConverterDoesWhole) {
  std::string list;
  // Gives 1000 lines of each kind. Between them they end in LF, CRLF, a lone CR or U+2028, and
  // hold two-byte characters and the invalid byte FF. Ten lines (i = 5, 605, ... 5405) are 40000
  // bytes long, to reach across pieces.
  for (int i = 0; i < 6000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
      case 0: list += "||ads" + n + ".example^$third-party\n"; break;
      case 1: list += "! comment " + n + "\r\n"; break;
      case 2: list += "example" + n + ".com##.banner-\xC3\xA9" + n + "\xE2\x80\xA8"; break;
      case 3: list += "/ads" + n + "$popup,domain=a.com\r"; break;
      case 4: list += "track\xFF" + n + "$script\n"; break;
      default: list += (i % 600 == 5 ? std::string(40000, 'a') : "ok" + n) + "\n";
    }
  }
  const fs::path input = write("list.txt", list), output = file("rules.json");
  const std::vector<std::string> exceptions = {"x.org"};
  // The arguments and the three fields after them must say the same thing, once for the program
  // and once for parseList; a limit of 0 goes with no --limit.
  const struct {
    std::vector<std::string> arguments;
    std::int64_t limit;
    bool pretty;
    std::vector<std::string> exceptions;
  } cases[] = {
      {{}, 0, false, {}},
      {{"--limit", "2500"}, 2500, false, {}},
      {{"--pretty", "--except", "x.org"}, 0, true, exceptions},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // This also makes arguments[0], the label in the failure messages, exist in the case without
    // options.
    arguments.insert(arguments.end(), {input.string(), "-o", output.string()});
    const Outcome run = convert(arguments);
    EXPECT_EQ(run.status, 0) << run.err;

    std::ostringstream refusals;
    brenvik::ELListStatistics statistics;
    const std::vector<brenvik::ELBlockerEntry> entries =
        brenvik::ELListParser::parseList(list, c.limit, c.exceptions, refusals, &statistics);
    // The result of readFile is compared without a fallback, so a missing file fails instead of
    // passing as empty text.
    EXPECT_EQ(foundation::readFile(output), brenvik::toJSONString(entries, c.pretty).value()) << arguments[0];
    EXPECT_EQ(run.out, refusals.str()) << arguments[0];
    EXPECT_EQ(run.err, "lines read: " + std::to_string(statistics.linesRead) + ", rules written: " +
                           std::to_string(entries.size()) + ", lines refused: " +
                           std::to_string(statistics.linesRefused) + "\n");
  }
}

TEST_F(BrenvikConvert, FailsClearlyOnUnreadableInputOrUnwritableOutput) {
  const fs::path input = write("list.txt", kList);
  // Files that cannot be read or written give status 1, bad arguments status 2. /dev/full opens
  // normally and fails on writing, so it covers the late failure. The literal for the non-ASCII
  // domain is split because the hex escape would otherwise take in the "c" after it.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{file("missing.txt").string()}, 1,
       "brenvik-convert: cannot read " + file("missing.txt").string() + ": No such file or directory\n"},
      {{directory().string()}, 1, "brenvik-convert: cannot read " + directory().string() + ": Is a directory\n"},
      {{input.string(), "-o", file("no/such/dir/rules.json").string()}, 1,
       "brenvik-convert: cannot write " + file("no/such/dir/rules.json").string() + ": No such file or directory\n"},
      {{input.string(), "-o", directory().string()}, 1,
       "brenvik-convert: cannot write " + directory().string() + ": Is a directory\n"},
      {{input.string(), "-o", "/dev/full"}, 1, "brenvik-convert: cannot write /dev/full: No space left on device\n"},
      {{"--limit", "many"}, 2, "brenvik-convert: --limit needs a whole number\n"},
      {{"--limit", "12x"}, 2, "brenvik-convert: --limit needs a whole number\n"},
      {{"--limit"}, 2, "brenvik-convert: --limit needs a value\n"},
      {{"-o"}, 2, "brenvik-convert: -o needs a value\n"},
      {{"--except", ""}, 2, "brenvik-convert: --except needs an ASCII domain\n"},
      {{"--except", "b\xC3\xBC" "cher.de"}, 2, "brenvik-convert: --except needs an ASCII domain\n"},
      {{"--verbose"}, 2, "brenvik-convert: unknown option --verbose\n"},
      {{input.string(), input.string()}, 2, "brenvik-convert: more than one input\n"},
  };
  for (const auto& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    Outcome run = convert(c.arguments);
    EXPECT_EQ(run.status, c.status) << shown;
    // Only the start is compared, which leaves room for further text after the message.
    EXPECT_TRUE(run.err.starts_with(c.message)) << shown << ": " << run.err;
    // A failed run must not print the closing summary as if it had converted something.
    EXPECT_EQ(run.err.find("rules written"), std::string::npos) << shown;
  }
  // One case above named this directory as its output; it must not have been replaced by a file.
  EXPECT_TRUE(fs::is_directory(directory()));
}

TEST_F(BrenvikConvert, HelpPrintsTheUsageAndConvertsNothing) {
  for (const char* help : {"--help", "-h"}) {
    // Help wins over the -o and the input given with it: the usage goes to standard output and no
    // file appears.
    Outcome run = convert({help, "-o", file("rules.json").string()}, kList);
    EXPECT_EQ(run.status, 0) << help << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with("usage: brenvik-convert ")) << help << ": " << run.out;
    EXPECT_EQ(run.err, "") << help;
    EXPECT_FALSE(fs::exists(file("rules.json"))) << help;
  }
}

}  // namespace
