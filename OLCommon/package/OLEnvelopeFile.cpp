// One envelope file: the body's JSON deflated, wrapped and written under a free name.

#include <cerrno>
#include <climits>
#include <cstring>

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

// Fills in the envelope error domain and logs nothing, so the caller logs before or after under a
// key of its own.
foundation::Error bodyFailure(OLEnvelopeFailure code, std::string why) {
  return foundation::Error{kEnvelopeErrorDomain, code, std::move(why)};
}

// Logs the key and hands the same error back, so that a failing step in writeEnvelope stays one
// return statement.
foundation::Error failedWith(foundation::Error failure, const LogKey& key) {
  logKeyed(kLogComponentCommon, kLogFlagError, key);
  return failure;
}

// The logged reason is passed apart from the error because the two may differ: after a failed save
// the log gets only the file's name and the cause.
foundation::Error notWritten(foundation::Error failure, const std::string& reason) {
  logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error5", reason);
  return failure;
}

// Why `file` is no name of its own in `folder`: text a body brings into the name may hold a "/"
// (a "../" too) or a NUL, or make it too long.
std::optional<std::string> misplacedName(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // A path may hold a NUL, but the system's file calls stop reading at it and would work on a
  // shorter name.
  if (file.native().find('\0') != std::string::npos) return "the envelope's name holds a NUL";
  // The comparison is by path elements, without touching the disk. A name such as "a/b" has the
  // parent folder/a, and "../b" has folder/.., so both differ from the folder and are refused.
  if (file.parent_path() != folder) return "the envelope's name is no file name in " + folder.filename().string();
  const std::size_t length = file.filename().native().size();
  // NAME_MAX counts bytes, not characters, so a name in a multi-byte script reaches it with fewer
  // letters.
  if (length > NAME_MAX) return "the envelope's name of " + std::to_string(length) + " bytes is too long for a file name";
  return std::nullopt;
}

}  // namespace

// Returns the first path that no file has yet, trying the given millisecond and then the following
// ones. Nothing is created here; the file appears when writeEnvelope saves to the returned path.
foundation::Result<std::filesystem::path> OLEnvelopeBuild::freeFile(const std::string& prefix, std::uint64_t ms,
                                                                    Placement placement, const std::string& where) {
  // This has to be the folder the matching name generator below writes into, since misplacedName
  // compares the two. `where` adds a folder level for subFolder alone.
  const std::filesystem::path folder = placement == Placement::subFolder   ? OLFileUtility::ostrelDirectory() / where
                                       : placement == Placement::stateless ? OLFileUtility::olStatelessDirectory()
                                                                           : OLFileUtility::ostrelDirectory();
  // Envelopes built within one millisecond take the next free one.
  for (const std::uint64_t last = ms + kNameAttempts; ms < last; ++ms) {
    std::optional<std::filesystem::path> file =
        placement == Placement::subFolder   ? OLFileUtility::generateEnvelopeNamePrefixWithSubFolder(prefix, ms, where)
        : placement == Placement::stateless ? OLFileUtility::generateEnvelopeNamePrefixWithPathURL(prefix, ms, where)
                                            : OLFileUtility::generateEnvelopeNamePrefix(prefix, ms);
    // When the generator gives no name, a later time is not tried, and the caller gets the same
    // EEXIST error as after a full search.
    if (!file) break;
    // A misplaced name ends the search at once as an envelope error; only a taken name moves on to
    // the next millisecond.
    if (std::optional<std::string> misplaced = misplacedName(*file, folder)) return bodyFailure(kEnvelopeNotWritten, *misplaced);
    if (!OLFileUtility::isExistAtPath(*file)) return *std::move(file);
  }
  return foundation::Error{foundation::kPOSIXErrorDomain, EEXIST,
                           "no free name for the envelope in " + folder.filename().string(), std::strerror(EEXIST)};
}

// Runs the body through JSON text, deflating, wrapping, naming and saving, in that order. Each
// step that fails logs its own key and returns, and no envelope file exists before saveData.
foundation::Result<void> OLEnvelopeBuild::writeEnvelope(const nlohmann::json& body, const std::string& prefix,
                                                        Placement placement, const std::string& where) {
  // The serial is taken before any step can fail, and a failed build does not give it back.
  const auto serial = static_cast<std::int32_t>(internal::SerialNumbers::sharedInstance().take());
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug8", body);
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug9", serial);
  const std::optional<std::string> json = OLUtils::JSONFragment(body);
  if (!json) return failedWith(bodyFailure(kEnvelopeNoJSON, "the body gives no JSON text"), "common_envelope_error1");
  // The limit is for the text before deflating, and it is checked before the size is narrowed to
  // 32 bits for the envelope.
  if (static_cast<std::int64_t>(json->size()) > kMaxJSONBytes) {
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error2", json->size());
    return bodyFailure(kEnvelopeJSONTooLong, "the body's JSON text is " + std::to_string(json->size()) + " bytes");
  }
  const std::optional<std::string> deflated = OLUtils::deflatedData(*json);
  if (!deflated) return failedWith(bodyFailure(kEnvelopeNotDeflated, "the body could not be deflated"), "common_envelope_error3");
  // One clock reading serves both uses: 1700000000123 puts 1700000000 seconds into the envelope
  // and starts the search for a file name at the full millisecond value.
  const std::uint64_t now = OLUtils::UTCIntervalMS();
  // The length handed over is that of the JSON text, not of the deflated bytes, because opening an
  // envelope inflates to exactly its stated length.
  const std::optional<std::string> envelope = toEnvelopeWithEntity(
      *deflated, static_cast<std::int32_t>(json->size()), serial, static_cast<std::int32_t>(now / 1000));
  if (!envelope) return failedWith(bodyFailure(kEnvelopeNotMade, "the envelope could not be made"), "common_envelope_error4");

  foundation::Result<std::filesystem::path> file = freeFile(prefix, now, placement, where);
  if (!file) return notWritten(file.error(), file.error().localizedDescription);
  if (foundation::Result<void> saved = OLFileUtility::saveData(*envelope, file.value()); !saved) {
    // The file system's own error, without the absolute path it names.
    return notWritten(saved.error(), file.value().filename().string() + ": " + saved.error().cause);
  }
  // The size is checked once the file is on disk, so a too long envelope must be deleted again or
  // it would wait for upload.
  if (envelope->size() > kMaxEnvelopeBytes) {
    OLFileUtility::removeFile(file.value());
    logKeyed(kLogComponentCommon, kLogFlagError, "common_envelope_error6", envelope->size());
    return bodyFailure(kEnvelopeTooLong, "the envelope is " + std::to_string(envelope->size()) + " bytes");
  }
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug4", file.value().filename().string());
  // A stateless envelope is queued for upload right here when the access status is not 0; the
  // other placements start no upload in this method.
  if (placement == Placement::stateless && OLUtils::accessStatus() != 0) {
    LibraryContext& library = LibraryContext::current();
    // Without an upload maker the file just stays where it was written.
    if (StatelessUploadMaker makeUpload = library.statelessUploadMaker()) {
      library.configureCache().slnetworkerQueue().addOperation(makeUpload({file.value()}));
    }
  }
  // Success means that the file was saved; it says nothing about the upload, which runs later on
  // its queue.
  return {};
}

}  // namespace olcommon
