#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace olcommon {

// The envelope builder with its upload cache, as the core calls it: the dispatcher's envelope
// work, the settings switches' imprint and the helpers' defence level. The envelope layer
// implements it and sets it on the library context (LibraryContext::setEnvelopeBuilder).
//
// A build result is a dictionary: on success the envelope's "header" and the content's entries,
// on failure "exception" with a code, empty when nothing was built. A content of null means none.
// The dispatcher calls from the work queue; imprintProperty may be called from any thread.
class EnvelopeBuilding {
 public:
  virtual ~EnvelopeBuilding() = default;

  // No build running, a network, and no envelope file waiting.
  virtual bool isReadyBuild() = 0;
  // The bytes of content one envelope may still take.
  virtual std::int64_t maxDataSpace() = 0;
  // The server's defence level: 0 normal, 1 to 3 less reporting.
  virtual int defcon() = 0;

  // An envelope of the default kind (analytics path, type "a"), or an upload-cache row before
  // activation.
  virtual nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) = 0;
  // The same into the named subfolder of the envelope folder; nothing for an empty name.
  virtual nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                                    const std::string& subFolder) = 0;
  virtual nlohmann::json buildEnvelopeWithHeader(const nlohmann::json& header, const nlohmann::json& content,
                                                 const std::optional<std::string>& path, const std::string& type,
                                                 const std::string& version) = 0;
  // An envelope of a library built on the core, on its own upload path (the front door: a
  // cache row before activation).
  virtual nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                                    const std::string& pathURL, const std::string& type,
                                                    const std::string& version) = 0;
  // The one-time activation envelope.
  virtual nlohmann::json buildZeroEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) = 0;
  // The content of the device-information envelope.
  virtual nlohmann::json buildInternalData() = 0;

  // Keeps header and content as one upload-cache row; non-empty on success.
  virtual nlohmann::json insertToCacheTable(const nlohmann::json& header, const nlohmann::json& content,
                                            const std::string& type, const std::optional<std::string>& path,
                                            const std::string& version) = 0;
  // Rebuilds envelopes from the cached rows.
  virtual void loadCacheData() = 0;
  // Rows waiting in the upload cache's "__ct" table.
  virtual std::int64_t cacheRowCount() = 0;

  // The value of a key of the cached imprint; nothing without an imprint or that key.
  virtual std::optional<std::string> imprintProperty(const std::string& key) = 0;
};

// The imprint value of `key` through the current library's envelope builder, or from the cached
// imprint before one is set.
std::optional<std::string> imprintProperty(const std::string& key);

}  // namespace olcommon
