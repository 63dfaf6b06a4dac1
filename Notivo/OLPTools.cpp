/*
 * Checks and reshapes what goes into push service requests and judges what comes back. Text fields
 * pass through handleStringWithType, which the tag, alias and weighted-tag checks call with their
 * own label and byte limit, while joined builds the comma lists that getTagsWithString can split
 * again. requestWithUrl turns parameters into a timed POST, and handleResponeString maps the
 * answer's text to a result, an error or both. Bad input is logged and comes back as an empty
 * value instead of an exception. The file holds no mutable state; the rate limit reads its times
 * from OLConfigureCache.
 */
#include "Notivo/OLPTools.h"

#include <cstdio>

#include "Notivo/OLPCoreData.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"

namespace notivo {
namespace {

using internal::logPush;
using olcommon::kLogFlagError;
using olcommon::kLogFlagWarning;

// This limit and the two below count UTF-8 bytes, not characters: a tag of 43 three-byte
// characters takes 129 bytes and is refused.
constexpr std::size_t kTagBytes = 128;
constexpr std::size_t kAliasBytes = 128;
constexpr std::size_t kAliasTypeBytes = 64;
constexpr std::size_t kMaxTags = 1024;
constexpr std::size_t kMaxWeightedTags = 64;
constexpr std::size_t kDeviceTokenBytes = 32;
// Used as the last post time while the cache has none, in the same unit as getTimeIntervalS.
constexpr double kFirstPostTime = 1483200000.0;
constexpr double kRequestTimeout = 60;
constexpr double kInAppRequestTimeout = 2;
constexpr int kLowestWeight = -10;
constexpr int kHighestWeight = 10;

std::string kindName(const nlohmann::json& value) { return value.type_name(); }

// Counts the bytes that start a UTF-8 character by skipping continuation bytes, which have the
// form 10xxxxxx. Six bytes holding two three-byte characters give 2. The result goes into the log
// line; the limit itself is compared in bytes.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Joins the checked text entries of a text or an array; "" when one fails or there are too many.
struct JoinRules {
  std::size_t most;
  // Told of a value that is neither text nor an array, for which the caller gets nothing instead
  // of "".
  std::function<void(const nlohmann::json& value)> wrongKind;
  std::function<void(std::size_t taken)> tooMany;
  // Decides what an overlong list comes to: true gives up the whole list as "", false keeps the
  // first `most` entries.
  bool tooManyEmpties;
};

std::optional<std::string> joined(const nlohmann::json& tags, const JoinRules& rules) {
  // A plain text counts as one tag, so the byte limit applies to the whole of it. A failed check
  // becomes "", which keeps "nothing" for values of the wrong kind.
  if (tags.is_string()) return OLPTools::checkLengthWithString(tags).value_or("");
  if (!tags.is_array()) {
    rules.wrongKind(tags);
    return std::nullopt;
  }
  std::string text;
  std::size_t taken = 0;
  for (const nlohmann::json& entry : tags) {
    // Entries that are not text are passed over without failing the list, and they do not count
    // towards the limit.
    if (!entry.is_string()) continue;
    // Tested before an entry is added, so exactly `most` entries raise no complaint; it takes one
    // more text entry to get here.
    if (taken == rules.most) {
      rules.tooMany(taken);
      if (rules.tooManyEmpties) return std::string();
      break;
    }
    std::optional<std::string> tag = OLPTools::checkLengthWithString(entry);
    // One bad entry voids the whole list, including the tags already joined.
    if (!tag) return std::string();
    text += *tag + ",";
    ++taken;
  }
  // Each tag leaves a comma behind it, so "a,b," becomes "a,b". With no tags taken there is no
  // comma to remove, and pop_back on an empty string would be undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> OLPTools::handleStringWithType(std::string_view type, const nlohmann::json& value,
                                                          std::size_t limit) {
  // The kind is tested first because get<std::string>() throws on a value that is not text.
  if (!value.is_string()) {
    logPush(kLogFlagWarning, "push_tagandalias_warning3", std::string(type));
    return std::nullopt;
  }
  const std::string text = value.get<std::string>();
  if (text.empty()) {
    logPush(kLogFlagWarning, "push_tagandalias_warning1", std::string(type));
    return std::nullopt;
  }
  // A text of exactly `limit` bytes passes. The warning gives the limit in bytes but the text's
  // length in characters.
  if (text.size() > limit) {
    logPush(kLogFlagWarning, "push_tagandalias_warning2", std::string(type), limit, characterCount(text));
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> OLPTools::checkLengthWithString(const nlohmann::json& tag) {
  return handleStringWithType("tag", tag, kTagBytes);
}

std::optional<std::string> OLPTools::getStringWithAlias(const nlohmann::json& alias) {
  return handleStringWithType("alias", alias, kAliasBytes);
}

std::optional<std::string> OLPTools::getStringWithAliasType(const nlohmann::json& type) {
  return handleStringWithType("aliasType", type, kAliasTypeBytes);
}

std::optional<std::string> OLPTools::getStringWithWeightedTag(const nlohmann::json& tag) {
  return handleStringWithType("WeightedTag", tag, kTagBytes);
}

std::optional<std::string> OLPTools::getStringWithTags(const nlohmann::json& tags) {
  // With 1025 text entries the last one is dropped after an error line, and the first 1024 are
  // still joined.
  return joined(tags, {kMaxTags, [](const nlohmann::json& value) { logPush(kLogFlagError, "push_notivo_error6", kindName(value)); },
                       [](std::size_t taken) { logPush(kLogFlagError, "push_notivo_error7", kMaxTags, taken); }, false});
}

// Stricter than getStringWithTags on length: a 65th text entry makes the result "" instead of a
// shortened list. The names are checked by the same function as plain tags.
std::optional<std::string> OLPTools::getStringWithWeightedTags(const nlohmann::json& names) {
  return joined(names,
                {kMaxWeightedTags,
                 [](const nlohmann::json& value) { olcommon::sdk_debug_log("tagClass is error [%@]", kindName(value)); },
                 [](std::size_t taken) { olcommon::sdk_debug_log("error,your number tag is over 64 [%ld]!", taken); },
                 true});
}

std::optional<nlohmann::json> OLPTools::handleWeightedTags(const nlohmann::json& tags) {
  if (!tags.is_object()) {
    logPush(kLogFlagError, "push_notivo_error8", kindName(tags));
    return std::nullopt;
  }
  if (tags.size() > kMaxWeightedTags) {
    olcommon::sdk_debug_log("error,your number WeightedTag is over 64 [%@]", kindName(tags));
    return std::nullopt;
  }
  for (const auto& [name, weight] : tags.items()) {
    // The name converts to a JSON text for the check, so an empty name or one over 128 bytes
    // refuses the whole dictionary.
    if (!checkLengthWithString(name)) return std::nullopt;
    // A weight stored as a float fails here even when it is whole, such as 2.0. An integer beyond
    // 32 bits, such as 3000000000, is also reported as no integer, while 11 gets through to the
    // range test below.
    if (!weight.is_number_integer() || weight.get<std::int64_t>() < INT32_MIN || weight.get<std::int64_t>() > INT32_MAX) {
      olcommon::sdk_debug_log("error,your WeightedTag is not integer");
      return std::nullopt;
    }
    if (weight.get<std::int64_t>() < kLowestWeight || weight.get<std::int64_t>() > kHighestWeight) {
      olcommon::sdk_debug_log("error,your WeightedTag Value 必须在-10到10之间");
      return std::nullopt;
    }
  }
  return tags;
}

// No text gives nothing, while an empty text gives an empty set. The set also merges duplicates
// and sorts the tags, so the order of the text is lost.
std::optional<std::set<std::string>> OLPTools::getTagsWithString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::set<std::string> tags;
  // Tracing "a,,b": the piece at 0 gives "a", the piece at 2 is empty and is skipped, and the
  // piece at 3 gives "b". The last piece has no comma, so its end is set to the text's size, and
  // the following step moves start past the size and ends the loop.
  for (std::size_t start = 0; start <= text->size();) {
    std::size_t comma = text->find(',', start);
    if (comma == std::string::npos) comma = text->size();
    if (comma > start) tags.insert(text->substr(start, comma - start));
    start = comma + 1;
  }
  return tags;
}

std::optional<std::string> OLPTools::tokenStringWithData(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  if (raw->size() < kDeviceTokenBytes) {
    logPush(kLogFlagError, "push_notivo_error5", raw->size());
    return std::nullopt;
  }
  std::string text;
  // Two hex digits and the terminating zero that snprintf writes.
  char digits[3];
  for (std::size_t i = 0; i < kDeviceTokenBytes; ++i) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed; without it
    // 0xab would be formatted from ffffffab and cut to "ff".
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>((*raw)[i]));
    text += digits;
  }
  return text;
}

double OLPTools::getTimeIntervalS() { return olcommon::LibraryContext::current().device().clock().secondsSince1970(); }

// The comparison is strict, so with an interval of 60 a report is not ready at exactly 60 seconds
// but is just after. This method only reads the cache; storing the new post time is left to the
// caller.
bool OLPTools::isReadyReportWithLastPostTimeKey(const std::string& lastPostTimeKey, const std::string& intervalKey,
                                                double defaultInterval) {
  auto number = [](const std::string& key, double fallback) {
    std::optional<nlohmann::json> value = olcommon::OLConfigureCache::objectWithKey(key);
    if (!value) return fallback;
    if (value->is_number()) return value->get<double>();
    // Text that does not begin with a number reads as 0, not as the fallback, which covers a
    // missing value or one of another kind.
    if (value->is_string()) return std::strtod(value->get<std::string>().c_str(), nullptr);
    return fallback;
  };
  return getTimeIntervalS() - number(lastPostTimeKey, kFirstPostTime) > number(intervalKey, defaultInterval);
}

void OLPTools::resetAllData() { OLPCoreData::sharedInstance().clearAllData(); }

foundation::Error OLPTools::errorWithType(long type, const std::string& reason) {
  return foundation::Error{kPushErrorDomain, type, reason};
}

std::optional<network::Request> OLPTools::requestWithUrl(const std::string& url, const nlohmann::json& parameters) {
  // For JSON, empty() is true of null, {} and [], so none of these is sent.
  if (url.empty() || parameters.empty()) return std::nullopt;
  std::optional<std::string> body = olcommon::OLUtils::JSONFragment(parameters);
  if (!body) return std::nullopt;
  const bool inApp = parameters.is_object() && parameters.contains("pmode") && !parameters.contains("label");
  return network::Request{.url = url,
                          .method = network::Method::post,
                          .headers = {{"Content-type", "application/json;charset=utf-8"}},
                          .body = std::move(*body),
                          .timeout = inApp ? kInAppRequestTimeout : kRequestTimeout};
}

void OLPTools::handleResponeString(const std::string& text, const std::optional<foundation::Error>& error,
                                   const OLPResponseHandler& handle) {
  // The connection's error counts only when there is no text; once text has arrived, the text
  // alone decides the outcome.
  if (text.empty()) return handle(std::nullopt, error ? *error : errorWithType(kOLPErrorNoResponse, "the answer is empty"));
  std::optional<nlohmann::json> parsed = olcommon::OLUtils::JSONValue(text);
  if (!parsed || !parsed->is_object()) {
    logPush(olcommon::kLogFlagDebug, "push_notivo_debug10", text);
    return handle(parsed, errorWithType(kOLPErrorBadResponse, parsed ? "the answer is no JSON object" : "the answer is no JSON"));
  }
  const nlohmann::json& answer = *parsed;
  // A missing "success" reads as null, which is no text. This test comes before "errors", so an
  // answer with both counts as a success.
  if (olcommon::OLUtils::notEmptyString(answer.value("success", nlohmann::json()))) return handle(answer, std::nullopt);
  // "errors" of any kind is the server's failure; only a text says it in words.
  if (auto errors = answer.find("errors"); errors != answer.end() && !errors->is_null()) {
    if (errors->is_string()) return handle(answer, errorWithType(kOLPErrorServerFailure, errors->get<std::string>()));
    // An "errors" value that is not text goes into the cause as compact JSON and leaves the reason
    // empty: {"code":7} is kept there for the handler.
    foundation::Error failure = errorWithType(kOLPErrorServerFailure);
    failure.cause = internal::compactJSON(*errors);
    return handle(answer, failure);
  }
  logPush(olcommon::kLogFlagDebug, "push_notivo_debug9", internal::compactJSON(answer));
  handle(answer, errorWithType(kOLPErrorBadResponse, "the answer has neither \"success\" nor \"errors\""));
}

}  // namespace notivo
