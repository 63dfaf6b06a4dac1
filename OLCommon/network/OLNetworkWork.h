#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/Request.h"
#include "platform/network/URLLoading.h"

namespace olcommon {

class OLEnvelopeBuild;

// One upload run over the waiting envelope files, on the envelope builder's upload queue (one
// operation at a time): newest first, one POST per file to the log service, the primary host then
// the secondary one (the other way round in the "DOM" experiment's group 0; the activation
// envelope always to its own pair). A file is deleted once a host answers 200 with a Thrift body,
// even when the answer is not accepted; the first file no host takes ends the run and waits, with
// the rest, for the next one. A run that ends without such a failure asks every component to
// report again (dispatcher type 2); the run that empties its list asks for the cached rows (type 5).
// A listed file that is gone or cannot be read is passed over, never posted. However the run
// ends, the builder's jobRunning is cleared. The posts of a run share one connection per host
// where the server keeps it open, and its bookkeeping (post times, request counters) is saved
// once, when the run ends.
class OLNetworkWork {
 public:
  OLNetworkWork(std::vector<std::filesystem::path> envelopeFilePaths, std::weak_ptr<OLEnvelopeBuild> builder);

  // The files still to send.
  const std::vector<std::filesystem::path>& envelopeFilePaths() const { return envelopeFilePaths_; }
  void main();

  // Whether one of the file's endpoints took `body`, the file's bytes.
  bool postDataWithFile(const std::filesystem::path& path, const std::string& body);
  // Whether `url` answered 200 with a Thrift body; the file is then deleted and dropped.
  bool postDataToServer(const std::string& url, const std::filesystem::path& path, const std::string& body);

  // The upload request for a file-name prefix (the name up to its first "_"), without method and
  // body: the four upload header fields, in order, and the upload time-out. The stateless upload
  // uses it too.
  static network::Request setupRequest(const std::string& url, const std::string& prefix);
  // Whether the file's prefix holds "a" (analytics), respectively "ta" (session start).
  static bool isAnalyticsBusiness(const std::filesystem::path& path);
  static bool isAnalyticsSessionBeginBusiness(const std::filesystem::path& path);

 private:
  // The endpoints of one file, in the order they are tried.
  static std::vector<std::string> endpointsFor(const std::filesystem::path& path);
  // Runs the list; true when no file stopped it and none was left behind unread.
  bool postEveryFile();

  std::vector<std::filesystem::path> envelopeFilePaths_;
  const std::weak_ptr<OLEnvelopeBuild> builder_;
  network::Session session_;
};

}  // namespace olcommon
