// brenvik-collector: the client library's upload service on this machine, for a simulated device.
//
//   brenvik-collector [--port PORT] [--ca FILE] [--host NAME]... [--messages FILE]
//   brenvik-collector --help
//
// Serves HTTPS on 127.0.0.1:PORT (default: a free port) for the service hosts of the built bundle
// and any --host NAME, with a certificate from a root made at start, which it writes to FILE
// (default collector-ca.pem). A device reaches it with `brenvik-device route '*' 127.0.0.1:PORT`
// and `brenvik-device trust FILE`. Every request is printed as it arrives, its envelope decoded
// and checked, or its JSON; each is answered with Response{resp_code=1} and an imprint holding
// "iscfg", except the in-app message service's, answered from the messages of --messages FILE
// (MessageService.h; without it there are none). Runs until interrupted. Status 2 on a bad
// argument or messages file, 1 when it cannot start.

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/MessageService.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Files.h"

namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: brenvik-collector [--port PORT] [--ca FILE] [--host NAME]... [--messages FILE]\n"
    "       brenvik-collector --help";

constexpr const char* kHelp =
    "\n"
    "Plays the client library's upload service for a simulated device: serves HTTPS on 127.0.0.1 for the\n"
    "service hosts of the built bundle, prints each request as it arrives (an envelope decoded and\n"
    "checked, a JSON body as its JSON) and runs until interrupted.\n"
    "\n"
    "  --port PORT       the port (default: a free one, printed at start)\n"
    "  --ca FILE         where the root of its certificate goes (default collector-ca.pem)\n"
    "  --host NAME       one more host name for the certificate; may be repeated\n"
    "  --messages FILE   the in-app messages to serve (JSON: \"launch\" and \"cards\" by label)\n"
    "  --help, -h        this text\n"
    "\n"
    "A device reaches it with brenvik-device route '*' 127.0.0.1:PORT && brenvik-device trust FILE.\n"
    "Status 2 on a bad argument or messages file, 1 when it cannot start.\n";

struct Options {
  bool help = false;
  int port = 0;
  std::string caFile = "collector-ca.pem";
  std::vector<std::string> hosts;
  std::string messagesFile;
};

int portNamed(const std::string& text) {
  std::size_t used = 0;
  int port = -1;
  try {
    port = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  if (used != text.size() || port < 0 || port > 65535) throw std::invalid_argument("not a port: " + text);
  return port;
}

Options parse(int argc, char** argv) {
  Options options;
  // Every option but help takes a value.
  const std::map<std::string, std::function<void(const std::string&)>> takingValue = {
      {"--port", [&](const std::string& value) { options.port = portNamed(value); }},
      {"--ca", [&](const std::string& value) { options.caFile = value; }},
      {"--host", [&](const std::string& value) { options.hosts.push_back(value); }},
      {"--messages", [&](const std::string& value) { options.messagesFile = value; }},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      return options;
    }
    const auto taking = takingValue.find(option);
    if (taking == takingValue.end()) {
      throw std::invalid_argument((option.starts_with("-") ? "unknown option " : "unknown argument ") + option);
    }
    if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
    taking->second(argv[++i]);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::cerr << error.what() << "\n" << kUsage << "\n";
    return kUsageError;
  }
  if (options.help) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  // Interruptions are taken below, on this thread; the server's threads inherit the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  try {
    const olcommon::testing::ServiceHosts shipped = olcommon::testing::ServiceHosts::shipped();
    olcommon::testing::MessageService messages;
    if (!options.messagesFile.empty()) {
      auto read = olcommon::testing::MessageService::fromFile(options.messagesFile, shipped.push);
      if (!read) {
        std::cerr << "brenvik-collector: " << read.error().localizedDescription << "\n";
        return kUsageError;
      }
      messages = std::move(read).value();
    }
    std::vector<std::string> hosts = shipped.certificateNames();
    hosts.insert(hosts.end(), options.hosts.begin(), options.hosts.end());
    olcommon::testing::Collector collector(hosts, options.port);
    messages.serveOn(collector);
    if (!foundation::writeFileAtomically(options.caFile, collector.authorityPEM())) {
      throw std::runtime_error("cannot write " + options.caFile);
    }
    std::mutex printing;
    collector.onRequest([&printing](const olcommon::testing::CollectedRequest& request) {
      std::lock_guard lock(printing);
      std::cout << olcommon::testing::describeRequest(request) << std::endl;
    });
    std::string served;
    for (const std::string& host : hosts) served += " " + host;
    std::cout << "brenvik-collector on " << collector.endpoint() << " for" << served << "\n"
              << "CA in " << options.caFile << "; on a device: brenvik-device route '*' " << collector.endpoint()
              << " && brenvik-device trust " << options.caFile << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& error) {
    std::cerr << "brenvik-collector: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
