/*
 * Builds a plain-text report of the envelopes waiting on a device, straight from its directories.
 * The paths are gathered first in a fixed order; each then gives a line drawn from its size and
 * its name, and on request its decoded content. The row count of the upload cache closes the
 * report. Failures become words in the text ("unreadable", "not an envelope"), so one damaged file
 * does not hide the others.
 */
#include "OLCommon/package/EnvelopeInventory.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUcDB.h"
#include "OLCommon/package/OLEnvelopeReader.h"
#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/objc/LoadHook.h"
#include "platform/simulator/EnvelopeReport.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

// Hands the report to the simulator from a static object, so no other code has to call into this
// file.
const objc::LoadHook kEnvelopeInventoryLoad([] { simulator::setEnvelopeReport(envelopeInventory); });

constexpr const char* kHiddenFolder = ".ostrel";
constexpr const char* kStatelessFolder = "stateless";
constexpr const char* kOlStatelessFolder = "olstateless";

// Lists one level of a directory: its folders, or its files with the envelope suffix. Names that
// begin with a dot are skipped. The result is sorted because directory iteration has no set order
// and the report must be repeatable.
std::vector<fs::path> entries(const fs::path& directory, bool folders) {
  std::vector<fs::path> found;
  std::error_code error;
  // The error-code overloads do not throw: an absent directory gives an empty list, and an error
  // midway ends the list with what was found so far.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    // The link itself is examined, not its target, so a link to a directory is not taken for a
    // folder and not entered.
    const bool folder = fs::is_directory(fs::symlink_status(it->path(), kindError));
    const std::string name = it->path().filename().string();
    if (folder != folders || name.starts_with('.')) continue;
    if (folders || name.ends_with(kEnvelopeFileSuffix)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every waiting file, in the order the library knows its places.
std::vector<fs::path> waitingFiles(const fs::path& hidden) {
  std::vector<fs::path> files = entries(hidden, false);
  for (const fs::path& folder : entries(hidden, true)) {
    const std::string name = folder.filename().string();
    // These two have a layout of their own and are listed last; without this skip the files of
    // "olstateless" would appear twice.
    if (name == kStatelessFolder || name == kOlStatelessFolder) continue;
    for (fs::path& file : entries(folder, false)) files.push_back(std::move(file));
  }
  for (fs::path& file : entries(hidden / kOlStatelessFolder, false)) files.push_back(std::move(file));
  // One level deeper than the others: each endpoint has a folder, and the files are inside it.
  for (const fs::path& folder : entries(hidden / kStatelessFolder, true)) {
    for (fs::path& file : entries(folder, false)) files.push_back(std::move(file));
  }
  return files;
}

// Turns "1700000000123" into "2023-11-14 22:13:20.123 UTC": 1700000000 whole seconds for the date
// and 123 for the fraction. Text that is empty, negative, out of range or not wholly a number
// gives "?".
std::string utcTime(const std::string& milliseconds) {
  long long ms = 0;
  const auto [end, error] = std::from_chars(milliseconds.data(), milliseconds.data() + milliseconds.size(), ms);
  // from_chars stops without an error at the first character that is no digit, so "12x" is caught
  // by comparing the end.
  if (error != std::errc() || end != milliseconds.data() + milliseconds.size() || ms < 0) return "?";
  const auto seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  char text[32];
  if (!gmtime_r(&seconds, &parts) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0) return "?";
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lld", ms % 1000);
  return std::string(text) + fraction + " UTC";
}

// "type a  version 7.2.5  time ..." from PREFIX_MS_envelope.log (after BASE64PATH_ in olstateless).
std::string nameFacts(const fs::path& file) {
  std::string name = file.filename().string();
  // Cannot underflow: the paths come from entries(), which keeps a file only when its name ends
  // with this suffix.
  name.resize(name.size() - kEnvelopeFileSuffix.size());
  // The encoded path goes first, because its padding may itself be "==" and would be taken for the
  // marker searched for below.
  if (file.parent_path().filename() == kOlStatelessFolder && name.find('_') != std::string::npos) {
    name.erase(0, name.find('_') + 1);
  }
  // Split at the last underscore, so that underscores in the prefix do no harm.
  // "p==3.3.1&=2.1_1700000000123" gives the prefix "p==3.3.1&=2.1", from which come type "p" and
  // version "3.3.1". A name without an underscore is read as a time alone.
  const std::size_t lastUnderscore = name.rfind('_');
  const std::string prefix = lastUnderscore == std::string::npos ? std::string() : name.substr(0, lastUnderscore);
  const std::string milliseconds = lastUnderscore == std::string::npos ? name : name.substr(lastUnderscore + 1);
  const std::size_t marker = prefix.find("==");
  const std::string type = marker == std::string::npos ? "-" : prefix.substr(0, marker);
  const std::string afterMarker = marker == std::string::npos ? std::string() : prefix.substr(marker + 2);
  const std::string version = marker == std::string::npos ? "-" : afterMarker.substr(0, afterMarker.find('&'));
  return "type " + type + "  version " + version + "  time " + utcTime(milliseconds);
}

std::string quoted(const std::string& text) {
  // Escaping keeps control characters from breaking the line layout. By default dump throws on
  // invalid UTF-8; the replace handler puts a substitute character there instead.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives one line for bytes that do not open. An opened envelope gives four lines of fields and
// then its JSON, or the reason why the body could not be turned into JSON.
std::string decoded(const std::string& bytes) {
  foundation::Result<OpenedEnvelope> opened = openEnvelope(bytes);
  if (!opened) return "  not an envelope: " + opened.error().localizedDescription + "\n";
  const OLEnvelope& envelope = opened.value().envelope;
  std::string out = "  version " + quoted(envelope.version()) + "  address " + quoted(envelope.address()) +
                    "  serial_num " + std::to_string(envelope.serial_num()) + "  ts_secs " +
                    std::to_string(envelope.ts_secs()) + "  length " + std::to_string(envelope.length()) +
                    "  codex " + (envelope.codexIsSet() ? std::to_string(envelope.codex()) : "unset") + "\n";
  out += "  signature " + envelope.signature() + "\n  guid " + envelope.guid() + "\n  checksum " +
         envelope.checksum() + (opened.value().checksumOk ? "  checksum ok\n" : "  checksum BAD\n");
  out += opened.value().json ? "  " + *opened.value().json + "\n" : "  body: " + opened.value().problem + "\n";
  return out;
}

}  // namespace

std::string envelopeInventory(const device::Device& device, bool show) {
  const fs::path hidden = device.libraryPath() / kHiddenFolder;
  std::string out;
  for (const fs::path& file : waitingFiles(hidden)) {
    foundation::Result<std::string> bytes = foundation::readStoredFile(file);
    out += file.lexically_relative(device.root()).string() + "  " +
           (bytes ? std::to_string(bytes.value().size()) + " bytes" : "unreadable") + "  " + nameFacts(file) + "\n";
    if (show && bytes) out += decoded(bytes.value());
  }
  if (out.empty()) out = "(no envelope files)\n";
  const foundation::Result<std::int64_t> rows = OLUcDB::countRowsReadOnly(hidden / "uc.db");
  // The file list gathered so far is still returned when the rows cannot be counted.
  if (!rows) return out + "uc.db: unreadable (" + rows.error().localizedDescription + ")\n";
  return out + "uc.db: " + std::to_string(rows.value()) + (rows.value() == 1 ? " row" : " rows") + "\n";
}

}  // namespace olcommon
