/*
 * Turns the part of the device's log that follows a mark into text. The mark is the number of
 * records and the device time at construction; reading changes neither, so the text can be asked
 * for again and grows as the device records more. A record becomes a request line, a timed event
 * line or nothing, and the two sorts of line are gathered apart so that requests come after the
 * events whatever their order in the log. The device is held by reference and must outlive the
 * timeline.
 */
#include "platform/simulator/Timeline.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"

namespace simulator {
namespace {

// What the app asks of the system that leaves no trace on the screen.
constexpr std::array<std::string_view, 6> kSystemRequests = {"openURL",       "review-request", "share",
                                                             "feedback-mail", "app-store",      "fetch-completion"};

// "+1.0s", or "+0.025s" for a time between tenths.
std::string offset(device::Clock::Duration since) {
  // Rounding to whole milliseconds first makes the test for tenths exact: 1.0004 s becomes 1000,
  // which divides by 100 and gives "+1.0s", while 25 ms leaves a remainder and gives "+0.025s".
  const long long milliseconds = std::llround(std::chrono::duration<double, std::milli>(since).count());
  char text[32];
  if (milliseconds % 100 == 0) {
    std::snprintf(text, sizeof text, "+%.1fs", milliseconds / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "+%.3fs", milliseconds / 1000.0);
  }
  return text;
}

std::string quoted(const nlohmann::json& text) {
  // Dumping as JSON escapes quotes and line breaks, which keeps the event on one line. The replace
  // handler matters because dump throws on invalid UTF-8 by default. A value that is not a string
  // is quoted as empty text.
  return nlohmann::json(text.is_string() ? text.get<std::string>() : std::string())
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string stringField(const device::Record& record, const char* name) {
  // A missing field reads as empty text, but the details must be an object and the field, if
  // present, a string: the JSON library throws otherwise.
  return record.details.value(name, std::string());
}

// The line a person would read for a record, or nothing for records that show nothing.
std::string eventLine(const device::Record& record) {
  if (record.kind == "progress-hud") {
    const std::string action = stringField(record, "action");
    if (action == "dismiss") return "progress dismissed";
    std::string line = "progress [" + stringField(record, "indicator") + "]";
    // The field is tested before it is indexed, because [] on a constant JSON object requires the
    // key to exist.
    if (!stringField(record, "text").empty()) line += " " + quoted(record.details["text"]);
    return line;
  }
  if (record.kind == "haptic") return "haptic " + stringField(record, "haptic");
  if (record.kind == "present") return "presented " + stringField(record, "screen");
  if (record.kind == "dismiss") return "dismissed " + stringField(record, "screen");
  if (record.kind == "window" || record.kind == "overlay") {
    std::string line = record.kind + " " + stringField(record, "action");
    if (!stringField(record, "screen").empty()) line += ": " + stringField(record, "screen");
    return line;
  }
  // Empty text tells text() to leave the record out.
  return "";
}

bool isSystemRequest(const device::Record& record) {
  for (std::string_view kind : kSystemRequests) {
    if (record.kind == kind) return true;
  }
  return false;
}

}  // namespace

Timeline::Timeline(const device::Device& device)
    : device_(device), firstRecord_(device.records().size()), start_(device.clock().now()) {}

std::string Timeline::text() const {
  const std::vector<device::Record> records = device_.records();
  std::string events;
  std::string requests;
  // The mark is an index, so it stays right as long as the device keeps its earlier records in
  // place.
  for (size_t i = firstRecord_; i < records.size(); ++i) {
    const device::Record& record = records[i];
    if (isSystemRequest(record)) {
      requests += record.kind + " " + record.details.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } else if (std::string line = eventLine(record); !line.empty()) {
      events += offset(record.time - start_) + "  " + line + "\n";
    }
  }
  return events + requests;
}

std::string Timeline::textNamed(std::string_view action, Heading heading) const {
  std::string lines = text();
  // Requests count as something that appeared: an action that only opened a URL still gets its
  // heading.
  return lines.empty() && heading == Heading::whenSomethingAppeared ? lines : "> " + std::string(action) + "\n" + lines;
}

}  // namespace simulator
