/*
 * Keeps bytes that are not UTF-8 from breaking JSON work: jsonText replaces them while writing,
 * and the readers give up the whole text or dictionary that holds them. storedText relies on
 * utf8Text for its check and its error line.
 */
#include "OLAnalytics/internal/OutsideText.h"

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace olanalytics::internal {

std::string jsonText(const nlohmann::json& value) {
  // The default error handler would throw on such bytes; the indent of -1 keeps the text on one
  // line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> utf8Text(std::optional<std::string> text, std::string_view what) {
  // An absent text passes without a line, so only damage is logged.
  if (!text || foundation::isValidUtf8(*text)) return text;
  olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                       "The stored %@ is not UTF-8 text; it is read as absent.", std::string(what));
  return std::nullopt;
}

std::optional<std::string> storedText(const std::string& key) {
  return utf8Text(olcommon::OLConfigureCache::textWithKey(key), key);
}

nlohmann::json readStoredDictionary(const std::filesystem::path& file, const std::string& what) {
  nlohmann::json dictionary = foundation::readDictionaryFile(file, what);
  if (foundation::holdsOnlyValidUtf8(dictionary)) return dictionary;
  foundation::logLine("corrupt " + what + " file " + file.string() + ", starting empty");
  return nlohmann::json::object();
}

}  // namespace olanalytics::internal
