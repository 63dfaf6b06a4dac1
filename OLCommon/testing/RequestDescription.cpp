/*
 * Turns a collected request into readable text: the request line, its headers, and then the body
 * in the most telling form that fits. A readable envelope is shown with its fields, faults and
 * JSON, other JSON is pretty-printed, and the rest is reported with the reason why it is no
 * envelope.
 */
#include "OLCommon/testing/Collector.h"

namespace olcommon::testing {
namespace {

// Uses JSON escaping, so line breaks and quotes stay visible on one line. Bytes that are not valid
// UTF-8 are replaced; the default handler would throw on them.
std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Indents each line and ends the text with a line break: "a\nb" with two spaces gives "  a\n
// b\n".
std::string indented(const std::string& text, const std::string& indent) {
  std::string out = indent;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out + "\n";
}

std::string describeEnvelope(const EnvelopeReading& reading) {
  const OLEnvelope& e = reading.envelope;
  std::string out = "  envelope version " + quoted(e.version()) + " address " + quoted(e.address()) +
                    " serial_num " + std::to_string(e.serial_num()) + " ts_secs " + std::to_string(e.ts_secs()) +
                    " length " + std::to_string(e.length()) + " entity " + std::to_string(e.entity().size()) +
                    " bytes codex " + (e.codexIsSet() ? std::to_string(e.codex()) : "unset") +
                    (reading.encrypted ? " (encrypted)" : "") + "\n";
  out += "  signature " + e.signature() + "\n  guid " + e.guid() + "\n  checksum " + e.checksum() + "\n";
  if (reading.sound()) out += "  sound: checksum, guid, key, inflated length and JSON all check\n";
  for (const std::string& fault : reading.faults) out += "  FAULT " + fault + "\n";
  const nlohmann::json body = reading.json();
  if (!body.is_null()) out += indented(body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), "  ");
  return out;
}

}  // namespace

std::string describeRequest(const CollectedRequest& request) {
  std::string out = request.method + " https://" + request.host + request.path + "  (" +
                    std::to_string(request.body.size()) + " bytes)\n";
  for (const auto& [name, value] : request.headers) out += "  " + name + ": " + value + "\n";
  // The envelope is tried first; past this line request.envelope holds an error, which the last
  // return relies on.
  if (request.envelope) return out + describeEnvelope(request.envelope.value());
  if (request.body.empty()) return out;
  // The message service's requests, and others of JSON, are shown as their JSON.
  const nlohmann::json json = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (json.is_object() || json.is_array()) {
    return out + indented(json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), "  ");
  }
  return out + "  not an envelope: " + request.envelope.error().localizedDescription + "\n";
}

}  // namespace olcommon::testing
