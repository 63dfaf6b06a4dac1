#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "platform/network/URLLoading.h"

namespace olcommon {

// One stateless upload run, on the settings cache's stateless queue (one operation at a time):
// each file, in the order given, is posted to the path its name carries (Base64, in the file name
// or in its "stateless" folder's name): a full URL of the log service as it is, else joined to the
// imprint's "sl_domain_p" host, else to the stateless primary host and then the secondary one. A
// 200 answer deletes the file whatever its body says; any other outcome keeps it for a later flush
// and the run goes on. A file whose target does not decode to text is deleted unsent; one that is
// gone or cannot be read is passed over. It neither activates the device nor sends events. The
// posts of a run share one connection per host where the server keeps it open, and what they
// store is saved once, when the run ends.
class OLSLNetworkWork {
 public:
  explicit OLSLNetworkWork(std::vector<std::filesystem::path> envelopeFilePaths);

  // What the library context makes stateless uploads with.
  static StatelessUploadMaker uploadMaker();

  // The files still to send.
  const std::vector<std::filesystem::path>& envelopeFilePaths() const { return envelopeFilePaths_; }
  void main();

  // Whether the file was delivered, or deleted for want of a target.
  bool postDataWithFile(const std::filesystem::path& path, const std::string& body);
  // Whether `url` answered 200; the file is then deleted and dropped.
  bool postDataToServer(const std::string& url, const std::filesystem::path& path, const std::string& body);

 private:
  void postEveryFile();
  void drop(const std::filesystem::path& path);

  std::vector<std::filesystem::path> envelopeFilePaths_;
  network::Session session_;
};

}  // namespace olcommon
