/*
 * Turns content-blocker rules into JSON, either as dictionaries or as text written straight
 * through an ELJSONWriter. Both forms walk a rule through the visitFields overloads, which hold
 * the key names and their order in one place. Lists go through ELRulesJSONStream, which gathers
 * text and passes it to a sink in pieces; an ELRulesJSONBatch is filled apart from it and then
 * spliced in. After a failure the stream answers later calls with the same error, while a batch
 * refuses rules until it is cleared.
 */
#include "Brenvik/FilterListConverter/ELBlockerEntry.h"

#include <type_traits>

#include "Brenvik/FilterListConverter/ELJSONWriter.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/JSONSerialization.h"

namespace brenvik {
namespace {

using nlohmann::json;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// "CssDisplayNone" -> "css-display-none": a hyphen between a lower-case letter and the upper-case
// letter after it, then everything lower-cased. The types the converter makes are looked up;
// another is spelled into `spelled`.
std::string_view safariActionType(const std::string& type, std::string& spelled) {
  // The two known types return literals and leave `spelled` alone. For another type the result is
  // a view into `spelled`, which must outlive it.
  if (type == "Block") return "block";
  if (type == "CssDisplayNone") return "css-display-none";
  spelled.reserve(type.size() + 4);
  for (size_t i = 0; i < type.size(); ++i) {
    spelled.push_back(type[i]);
    // "aBcD" becomes "a-Bc-D" here and "a-bc-d" once lower-cased. A run of capitals gets one
    // hyphen at most: "makeHTTPS" gives "make-https".
    if (isLower(type[i]) && i + 1 < type.size() && isUpper(type[i + 1])) {
      spelled.push_back('-');
      spelled.push_back(type[++i]);
    }
  }
  spelled = asciiLowercased(spelled);
  return spelled;
}

// Calls `visit(key, value)` for each field of the trigger, an optional, in sorted key order; stops
// at the first visit that returns false.
template <typename Visit>
bool visitFields(const ELBlockerEntry::Trigger& trigger, Visit&& visit) {
  // The order must stay sorted for the text to match a writer that sorts keys; "url-filter" comes
  // before the longer key that it begins.
  return visit("if-domain", trigger.ifDomain) && visit("load-type", trigger.loadType) &&
         visit("resource-type", trigger.resourceType) && visit("unless-domain", trigger.unlessDomain) &&
         visit("url-filter", trigger.urlFilter) &&
         visit("url-filter-is-case-sensitive", trigger.urlFilterIsCaseSensitive);
}

template <typename Visit>
bool visitFields(const ELBlockerEntry::Action& action, Visit&& visit) {
  // Declared outside the branch because `type` may point into it while the visits run.
  std::string spelled;
  std::optional<std::string_view> type;
  if (action.type) type = safariActionType(*action.type, spelled);
  return visit("selector", action.selector) && visit("type", type);
}

template <typename Fields>
json dictionaryOf(const Fields& fields) {
  json dictionary = json::object();
  visitFields(fields, [&](const char* key, const auto& value) {
    using Value = std::decay_t<decltype(*value)>;
    // The action's type may be a view into the local buffer of visitFields, so the dictionary gets
    // an owning copy.
    if constexpr (std::is_same_v<Value, std::string_view>) {
      if (value) dictionary[key] = std::string(*value);
    } else {
      if (value) dictionary[key] = *value;
    }
    return true;
  });
  return dictionary;
}

template <typename Fields>
bool writeObject(ELJSONWriter& writer, const Fields& fields) {
  writer.openObject();
  const bool written = visitFields(fields, [&](const char* key, const auto& value) {
    // An absent field leaves out its key as well; returning true goes on to the next field.
    if (!value) return true;
    writer.key(key);
    using Value = std::decay_t<decltype(*value)>;
    if constexpr (std::is_same_v<Value, bool>) {
      writer.boolean(*value);
      return true;
    } else if constexpr (std::is_same_v<Value, std::string> || std::is_same_v<Value, std::string_view>) {
      return writer.string(*value);
    } else {
      return writer.strings(*value);
    }
  });
  writer.closeObject();
  return written;
}

// "action" precedes "trigger" to keep the keys sorted. A failure returns with the outer object
// still open, so the caller must drop the unfinished text: a batch truncates it, and a stream
// stops handing text over.
bool write(ELJSONWriter& writer, const ELBlockerEntry& entry) {
  writer.openObject();
  writer.key("action");
  if (!writeObject(writer, entry.action)) return false;
  writer.key("trigger");
  if (!writeObject(writer, entry.trigger)) return false;
  writer.closeObject();
  return true;
}

// A threshold, not a limit: it is tested after a whole rule, so 65,535 bytes are kept and 65,536
// or more are handed over.
constexpr std::size_t kPieceBytes = 64 * 1024;

foundation::Error notUtf8() {
  return foundation::Error{foundation::kCocoaErrorDomain, foundation::kJSONWriteInvalidError,
                           "invalid UTF-8 in JSON string"};
}

}  // namespace

json ELBlockerEntry::Action::toDictionary() const { return dictionaryOf(*this); }

json ELBlockerEntry::Trigger::toDictionary() const { return dictionaryOf(*this); }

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
  std::string text;
  ELRulesJSONStream stream(pretty, [&text](std::string_view piece) {
    text.append(piece);
    return foundation::Result<void>();
  });
  for (const ELBlockerEntry& entry : entries) {
    if (foundation::Result<void> added = stream.add(entry); !added) return added.error();
  }
  // Needed even for an empty list: the closing bracket and the text still held reach the sink
  // here.
  if (foundation::Result<void> finished = stream.finish(); !finished) return finished.error();
  return text;
}

// The writer starts as if rules came before, so even the batch's first rule begins with a
// separator. The stream takes that one off when the batch opens the array.
ELRulesJSONBatch::ELRulesJSONBatch(bool pretty) : writer_(std::make_unique<ELJSONWriter>(pretty)) {
  writer_->continueArray();
}

ELRulesJSONBatch::~ELRulesJSONBatch() = default;

bool ELRulesJSONBatch::add(const ELBlockerEntry& entry) {
  if (failed_) return false;
  if (!write(*writer_, entry)) {
    // Cuts off the half-written rule. If the rules so far take 200 bytes, the text goes back to
    // 200 and can still be added to a stream.
    writer_->truncate(written_);
    failed_ = true;
    return false;
  }
  written_ = writer_->text().size();
  ++size_;
  return true;
}

void ELRulesJSONBatch::clear() {
  writer_->clear();
  writer_->continueArray();
  size_ = 0;
  written_ = 0;
  failed_ = false;
}

void ELRulesJSONBatch::reserve(size_t bytes) { writer_->reserve(bytes); }

ELRulesJSONStream::ELRulesJSONStream(bool pretty, Sink sink)
    : writer_(std::make_unique<ELJSONWriter>(pretty)), sink_(std::move(sink)) {
  writer_->openArray();
}

ELRulesJSONStream::~ELRulesJSONStream() = default;

foundation::Result<void> ELRulesJSONStream::add(const ELBlockerEntry& entry) {
  if (error_) return *error_;
  if (!write(*writer_, entry)) return failed(notUtf8());
  holdsRules_ = true;
  return writer_->text().size() < kPieceBytes ? foundation::Result<void>() : handOver();
}

// The batch must have been made with the stream's `pretty` setting, since its text is passed on as
// it stands. The batch itself is left unchanged.
foundation::Result<void> ELRulesJSONStream::add(const ELRulesJSONBatch& batch) {
  if (error_) return *error_;
  std::string_view rules = batch.writer_->text();
  if (!rules.empty()) {
    // Each rule of a batch comes after a separator; the array's first rule has none.
    if (!holdsRules_) rules.remove_prefix(1);
    holdsRules_ = true;
    // The opening bracket and the rules already held must reach the sink before the batch's text
    // does.
    if (foundation::Result<void> handed = handOver(); !handed) return handed;
    // The writer hasn't seen the batch's rules. This tells it that the array holds some, so that
    // the next single rule gets its separator.
    writer_->continueArray();
    if (foundation::Result<void> taken = sink_(rules); !taken) return failed(taken.error());
  }
  // Rules written before the bad one have already gone to the sink when the stream fails.
  return batch.failed_ ? failed(notUtf8()) : foundation::Result<void>();
}

foundation::Result<void> ELRulesJSONStream::finish() {
  if (error_) return *error_;
  writer_->closeArray();
  return handOver();
}

foundation::Result<void> ELRulesJSONStream::handOver() {
  // The piece is a view of the writer's buffer, which is cleared next, so a sink that needs the
  // text later has to copy it.
  if (foundation::Result<void> taken = sink_(writer_->text()); !taken) return failed(taken.error());
  writer_->clear();
  return {};
}

foundation::Result<void> ELRulesJSONStream::failed(foundation::Error error) {
  error_ = std::move(error);
  return *error_;
}

}  // namespace brenvik
