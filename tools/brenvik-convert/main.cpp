// brenvik-convert: converts a filter list to Safari content-blocker JSON.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Brenvik/FilterListConverter/ELListParser.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Utf8.h"
#include "platform/safari/ContentRuleCompiler.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: brenvik-convert [-o OUTPUT] [--limit N] [--except DOMAIN]... [--pretty] [INPUT | -]\n"
    "Converts a filter list (standard input when INPUT is absent or \"-\") to content-blocker JSON,\n"
    "written to OUTPUT (standard output when absent). Refused lines are listed on standard output,\n"
    "or on standard error when the rules go to standard output. More rules than Safari takes\n"
    "(150000) are written but end with status 1.\n";

struct Options {
  std::optional<std::string> input;  // standard input when absent
  std::optional<std::string> output;  // standard output when absent
  std::int64_t limit = 0;
  std::vector<std::string> exceptionDomains;
  bool pretty = false;
};

int usageError(std::string_view problem) {
  std::cerr << "brenvik-convert: " << problem << "\n" << kUsage;
  return kExitUsage;
}

// The parsed command line, or the exit status of a usage error already reported.
std::variant<Options, int> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool takesValue = argument == "-o" || argument == "--limit" || argument == "--except";
    if (takesValue && i + 1 >= argc) return usageError(std::string(argument) + " needs a value");
    if (argument == "-o") {
      options.output = argv[++i];
    } else if (argument == "--limit") {
      const std::string_view value = argv[++i];
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.limit);
      if (error != std::errc() || end != value.data() + value.size()) {
        return usageError("--limit needs a whole number");
      }
    } else if (argument == "--except") {
      const std::string_view domain = argv[++i];
      if (domain.empty() || !foundation::isAscii(domain)) return usageError("--except needs an ASCII domain");
      options.exceptionDomains.emplace_back(domain);
    } else if (argument == "--pretty") {
      options.pretty = true;
    } else if (argument.starts_with("-") && argument != "-") {
      return usageError("unknown option " + std::string(argument));
    } else if (options.input) {
      return usageError("more than one input");
    } else if (argument != "-") {
      options.input = std::string(argument);
    }
  }
  return options;
}

std::optional<std::string> readStandardInput() {
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return contents;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
}

// A regular file, or none yet, is replaced atomically and keeps its mode. Anything else (a link
// to a terminal, a pipe, a device) is opened and written, as other tools do.
bool writeOutput(const std::string& path, std::string_view bytes) {
  struct stat status;
  const bool replaceable = ::lstat(path.c_str(), &status) == 0 ? S_ISREG(status.st_mode) : errno == ENOENT;
  if (replaceable) return foundation::writeFileAtomically(path, bytes);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = foundation::FileSystem::current().write(fd, bytes).ok();
  return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  auto parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);

  const std::string inputName = options.input.value_or("standard input");
  std::optional<std::string> text =
      options.input ? foundation::readFile(*options.input) : readStandardInput();
  if (!text) {
    std::cerr << "brenvik-convert: cannot read " << inputName << "\n";
    return kExitFailure;
  }

  brenvik::ELListStatistics statistics;
  // Standard output holds nothing but the rules when they go there.
  std::ostream& refusals = options.output ? std::cout : std::cerr;
  const std::vector<brenvik::ELBlockerEntry> entries = brenvik::ELListParser::parseList(
      *text, options.limit, options.exceptionDomains, refusals, &statistics);
  auto json = brenvik::toJSONString(entries, options.pretty);
  if (!json) {
    std::cerr << "brenvik-convert: cannot write the rules as JSON: " << json.error().localizedDescription << "\n";
    return kExitFailure;
  }

  if (options.output) {
    if (!writeOutput(*options.output, json.value())) {
      std::cerr << "brenvik-convert: cannot write " << *options.output << "\n";
      return kExitFailure;
    }
  } else {
    std::cout << json.value() << '\n';
  }
  if (!std::cout.flush()) {
    std::cerr << "brenvik-convert: cannot write standard output\n";
    return kExitFailure;
  }
  std::cerr << "lines read: " << statistics.linesRead << ", rules written: " << entries.size()
            << ", lines refused: " << statistics.linesRefused << "\n";
  if (entries.size() > safari::kMaxContentRules) {
    std::cerr << "brenvik-convert: " << entries.size() << " rules are more than Safari takes ("
              << safari::kMaxContentRules << "); keep to them with --limit " << safari::kMaxContentRules << "\n";
    return kExitFailure;
  }
  return 0;
}
