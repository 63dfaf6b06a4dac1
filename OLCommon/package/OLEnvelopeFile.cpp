// One envelope file: the body's JSON deflated, wrapped and written under a free name.

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/internal/SerialNumbers.h"

namespace olcommon {
namespace {

// How many milliseconds past the build time a name is looked for.
constexpr std::uint64_t kNameAttempts = 1000;

int failedWith(int code, const LogKey& key) {
  logKeyed(kLogComponentCommon, kLogFlagError, key);
  return code;
}

}  // namespace

std::optional<int> OLEnvelopeBuild::writeEnvelope(const nlohmann::json& body, const std::string& prefix,
                                                  Placement placement, const std::string& where) {
  const auto serial = static_cast<std::int32_t>(internal::SerialNumbers::sharedInstance().take());
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug8", body);
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug9", serial);
  const std::optional<std::string> json = OLUtils::JSONFragment(body);
  if (!json) return failedWith(kEnvelopeNoJSON, "common_envelope_error1");
  if (static_cast<std::int64_t>(json->size()) > kMaxJSONBytes) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error2", json->size());
    return kEnvelopeJSONTooLong;
  }
  const std::optional<std::string> deflated = OLUtils::deflatedData(*json);
  if (!deflated) return failedWith(kEnvelopeNotDeflated, "common_envelope_error3");
  const std::uint64_t now = OLUtils::UTCIntervalMS();
  const std::optional<std::string> envelope = toEnvelopeWithEntity(
      *deflated, static_cast<std::int32_t>(json->size()), serial, static_cast<std::int32_t>(now / 1000));
  if (!envelope) return failedWith(kEnvelopeNotMade, "common_envelope_error4");

  // Envelopes built within one millisecond take the next free one.
  std::optional<std::filesystem::path> file;
  for (std::uint64_t ms = now; ms < now + kNameAttempts; ++ms) {
    std::optional<std::filesystem::path> candidate =
        placement == Placement::subFolder   ? OLFileUtility::generateEnvelopeNamePrefixWithSubFolder(prefix, ms, where)
        : placement == Placement::stateless ? OLFileUtility::generateEnvelopeNamePrefixWithPathURL(prefix, ms, where)
                                            : OLFileUtility::generateEnvelopeNamePrefix(prefix, ms);
    if (!candidate || !OLFileUtility::isExistAtPath(*candidate)) {
      file = std::move(candidate);
      break;
    }
  }
  if (!file || !OLFileUtility::saveData(*envelope, *file)) return failedWith(kEnvelopeNotWritten, "common_envelope_error5");
  if (envelope->size() > kMaxEnvelopeBytes) {
    OLFileUtility::removeFile(*file);
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error6", envelope->size());
    return kEnvelopeTooLong;
  }
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug4", file->filename().string());
  if (placement == Placement::stateless && OLUtils::accessStatus() != 0) {
    LibraryContext& library = LibraryContext::current();
    if (StatelessUploadMaker makeUpload = library.statelessUploadMaker()) {
      library.configureCache().slnetworkerQueue().addOperation(makeUpload({*file}));
    }
  }
  return std::nullopt;
}

}  // namespace olcommon
