// brenvik-convert: converts a filter list to Safari content-blocker JSON.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "tools/brenvik-convert/LineReader.h"
#include "tools/brenvik-convert/PieceConversion.h"
#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Utf8.h"
#include "platform/safari/ContentRuleCompiler.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: brenvik-convert [-o OUTPUT] [--limit N] [--except DOMAIN]... [--pretty] [INPUT | -]\n"
    "       brenvik-convert --help\n"
    "Converts a filter list (standard input when INPUT is absent or \"-\") to content-blocker JSON,\n"
    "written to OUTPUT (standard output when absent). Refused lines are listed on standard output,\n"
    "or on standard error when the rules go to standard output. More rules than Safari takes\n"
    "(150000) are written but end with status 1.\n";

struct Options {
  bool help = false;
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
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      return options;
    }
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

// The input's descriptor, closed when done with; -1, with the errno in `failure`, when it cannot
// be opened.
class Input {
 public:
  explicit Input(const std::optional<std::string>& path)
      : fd_(path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO), failure_(fd_ < 0 ? errno : 0) {}
  ~Input() {
    if (fd_ > STDERR_FILENO) ::close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int fd() const { return fd_; }
  int failure() const { return failure_; }

 private:
  int fd_;
  int failure_;
};

// Where the rules go, piece by piece. A regular file, or none yet, is replaced atomically when all
// is written and keeps its mode. Anything else (a link to a terminal, a pipe, a device) is opened
// and written, as other tools do; so is standard output.
class Output {
 public:
  // Fails when `path` cannot be written.
  static foundation::Result<std::unique_ptr<Output>> open(const std::optional<std::string>& path) {
    if (!path) return std::unique_ptr<Output>(new Output(nullptr, STDOUT_FILENO));
    struct stat status;
    const bool replaceable = ::lstat(path->c_str(), &status) == 0 ? S_ISREG(status.st_mode) : errno == ENOENT;
    if (replaceable) {
      auto file = foundation::AtomicFileWriter::create(*path);
      if (!file) return file.error();
      return std::unique_ptr<Output>(new Output(std::move(file).value(), -1));
    }
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return foundation::posixError("open", errno);
    return std::unique_ptr<Output>(new Output(nullptr, fd));
  }
  ~Output() {
    if (fd_ > STDERR_FILENO) ::close(fd_);
  }

  // A replaced file keeps a failure until finish().
  foundation::Result<void> write(std::string_view bytes) {
    if (file_) {
      file_->write(bytes);
      return {};
    }
    return foundation::FileSystem::current().write(fd_, bytes);
  }
  // Succeeds when every byte was written (and a replaced file has its new contents).
  foundation::Result<void> finish() {
    if (file_) return file_->commit();
    const bool closed = fd_ <= STDERR_FILENO || ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) return foundation::posixError("close", errno);
    return {};
  }

 private:
  Output(std::unique_ptr<foundation::AtomicFileWriter> file, int fd) : file_(std::move(file)), fd_(fd) {}

  std::unique_ptr<foundation::AtomicFileWriter> file_;
  int fd_;
};

struct Conversion {
  PieceConversion pieces;
  std::optional<foundation::Error> jsonError;    // a rule that cannot be written as JSON
  std::optional<foundation::Error> outputError;  // the first write that failed
};

// Converts the input read by `reader` into `output`, the refused lines onto `refusals`; writing
// stops at the first failure.
Conversion convert(LineReader& reader, std::string first, const Options& options, Output& output,
                   std::ostream& refusals) {
  Conversion done;
  auto write = [&](std::string_view bytes) {
    foundation::Result<void> written = output.write(bytes);
    if (!written) done.outputError = written.error();
    return written;
  };
  brenvik::ELRulesJSONStream rules(options.pretty, write);
  const ConversionSettings settings{options.limit, options.exceptionDomains, options.pretty};
  done.pieces = convertPieces(reader, std::move(first), settings, rules, refusals);
  if (done.pieces.readFailed) return done;
  const foundation::Result<void> finished = rules.finish();
  if (!finished && !done.outputError) done.jsonError = finished.error();
  if (finished && !options.output) (void)write("\n");  // standard output ends its line
  return done;
}

// "brenvik-convert: cannot read list.txt: No such file or directory"; status 1.
int cannot(const std::string& what, const std::string& name, const foundation::Error& error) {
  std::cerr << "brenvik-convert: cannot " << what << " " << name << ": "
            << (error.cause.empty() ? error.localizedDescription : error.cause) << "\n";
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  auto parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }

  const std::string inputName = options.input.value_or("standard input");
  // The first piece is read before the output is opened: an unreadable input leaves it alone.
  Input input(options.input);
  if (input.fd() < 0) return cannot("read", inputName, foundation::posixError("open", input.failure()));
  LineReader reader(input.fd());
  std::string first;
  if (reader.next(first) == LineReader::Read::kFailed) {
    return cannot("read", inputName, foundation::posixError("read", reader.failure()));
  }

  const std::string outputName = options.output.value_or("standard output");
  foundation::Result<std::unique_ptr<Output>> opened = Output::open(options.output);
  if (!opened) return cannot("write", outputName, opened.error());
  Output& output = *opened.value();
  // Standard output holds nothing but the rules when they go there.
  const Conversion done = convert(reader, std::move(first), options, output, options.output ? std::cout : std::cerr);
  if (done.pieces.readFailed) return cannot("read", inputName, foundation::posixError("read", reader.failure()));
  if (done.jsonError) {
    std::cerr << "brenvik-convert: cannot write the rules as JSON: " << done.jsonError->localizedDescription << "\n";
    return kExitFailure;
  }
  if (done.outputError) return cannot("write", outputName, *done.outputError);
  if (foundation::Result<void> finished = output.finish(); !finished) {
    return cannot("write", outputName, finished.error());
  }
  if (!std::cout.flush()) {
    std::cerr << "brenvik-convert: cannot write standard output\n";
    return kExitFailure;
  }
  const brenvik::ELListStatistics& statistics = done.pieces.statistics;
  const size_t rulesWritten = done.pieces.rulesWritten;
  std::cerr << "lines read: " << statistics.linesRead << ", rules written: " << rulesWritten
            << ", lines refused: " << statistics.linesRefused << "\n";
  if (rulesWritten > safari::kMaxContentRules) {
    std::cerr << "brenvik-convert: " << rulesWritten << " rules are more than Safari takes ("
              << safari::kMaxContentRules << "); keep to them with --limit " << safari::kMaxContentRules << "\n";
    return kExitFailure;
  }
  return 0;
}
