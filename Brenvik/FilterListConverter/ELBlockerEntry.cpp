#include "Brenvik/FilterListConverter/ELBlockerEntry.h"

#include "Brenvik/FilterListConverter/ELJSONWriter.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/JSONSerialization.h"

namespace brenvik {
namespace {

using nlohmann::json;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// "CssDisplayNone" -> "css-display-none": a hyphen between a lower-case letter and the upper-case
// letter after it, then everything lower-cased.
std::string safariActionType(const std::string& type) {
  std::string hyphenated;
  hyphenated.reserve(type.size() + 4);
  for (size_t i = 0; i < type.size(); ++i) {
    hyphenated.push_back(type[i]);
    if (isLower(type[i]) && i + 1 < type.size() && isUpper(type[i + 1])) {
      hyphenated.push_back('-');
      hyphenated.push_back(type[++i]);
    }
  }
  return asciiLowercased(hyphenated);
}

template <typename T>
void putIfPresent(json& dictionary, const char* key, const std::optional<T>& value) {
  if (value) dictionary[key] = *value;
}

bool writeIfPresent(ELJSONWriter& writer, const char* key, const std::optional<std::string>& value) {
  if (!value) return true;
  writer.key(key);
  return writer.string(*value);
}

bool writeIfPresent(ELJSONWriter& writer, const char* key, const std::optional<std::vector<std::string>>& values) {
  if (!values) return true;
  writer.key(key);
  return writer.strings(*values);
}

// The entry's dictionary, written member by member in sorted key order.
bool write(ELJSONWriter& writer, const ELBlockerEntry& entry) {
  const ELBlockerEntry::Action& action = entry.action;
  const ELBlockerEntry::Trigger& trigger = entry.trigger;
  writer.openObject();
  writer.key("action");
  writer.openObject();
  if (!writeIfPresent(writer, "selector", action.selector)) return false;
  if (action.type) {
    writer.key("type");
    if (!writer.string(safariActionType(*action.type))) return false;
  }
  writer.closeObject();
  writer.key("trigger");
  writer.openObject();
  if (!writeIfPresent(writer, "if-domain", trigger.ifDomain) ||
      !writeIfPresent(writer, "load-type", trigger.loadType) ||
      !writeIfPresent(writer, "resource-type", trigger.resourceType) ||
      !writeIfPresent(writer, "unless-domain", trigger.unlessDomain) ||
      !writeIfPresent(writer, "url-filter", trigger.urlFilter)) {
    return false;
  }
  if (trigger.urlFilterIsCaseSensitive) {
    writer.key("url-filter-is-case-sensitive");
    writer.boolean(*trigger.urlFilterIsCaseSensitive);
  }
  writer.closeObject();
  writer.closeObject();
  return true;
}

foundation::Result<std::string> notUtf8() {
  return foundation::Error{foundation::kCocoaErrorDomain, foundation::kJSONWriteInvalidError,
                           "invalid UTF-8 in JSON string"};
}

}  // namespace

json ELBlockerEntry::Action::toDictionary() const {
  json dictionary = json::object();
  if (type) dictionary["type"] = safariActionType(*type);
  putIfPresent(dictionary, "selector", selector);
  return dictionary;
}

json ELBlockerEntry::Trigger::toDictionary() const {
  json dictionary = json::object();
  putIfPresent(dictionary, "url-filter", urlFilter);
  putIfPresent(dictionary, "url-filter-is-case-sensitive", urlFilterIsCaseSensitive);
  putIfPresent(dictionary, "resource-type", resourceType);
  putIfPresent(dictionary, "load-type", loadType);
  putIfPresent(dictionary, "if-domain", ifDomain);
  putIfPresent(dictionary, "unless-domain", unlessDomain);
  return dictionary;
}

json ELBlockerEntry::toDictionary() const {
  return json{{"trigger", trigger.toDictionary()}, {"action", action.toDictionary()}};
}

// The JSON text is what the platform's writer makes of toDictionary(), written directly: building
// the dictionaries first takes several times longer than converting the list.
foundation::Result<std::string> ELBlockerEntry::toJSONString(bool pretty) const {
  ELJSONWriter writer(pretty);
  if (!write(writer, *this)) return notUtf8();
  return writer.take();
}

foundation::Result<std::string> toJSONString(const std::vector<ELBlockerEntry>& entries, bool pretty) {
  ELJSONWriter writer(pretty);
  writer.openArray();
  for (const ELBlockerEntry& entry : entries) {
    if (!write(writer, entry)) return notUtf8();
  }
  writer.closeArray();
  return writer.take();
}

}  // namespace brenvik
