#include "OLAnalytics/internal/OutsideText.h"

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace olanalytics::internal {

std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool isUtf8Throughout(const nlohmann::json& value) {
  if (value.is_string()) return foundation::isValidUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const nlohmann::json& element : value) {
      if (!isUtf8Throughout(element)) return false;
    }
  } else if (value.is_object()) {
    for (const auto& [key, element] : value.items()) {
      if (!foundation::isValidUtf8(key) || !isUtf8Throughout(element)) return false;
    }
  }
  return true;
}

std::optional<std::string> utf8Text(std::optional<std::string> text, std::string_view what) {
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
  if (isUtf8Throughout(dictionary)) return dictionary;
  foundation::logLine("corrupt " + what + " file " + file.string() + ", starting empty");
  return nlohmann::json::object();
}

}  // namespace olanalytics::internal
