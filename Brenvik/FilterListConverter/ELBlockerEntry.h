#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace brenvik {

// One Safari content-blocker rule as the converter builds it. Absent fields are left out of the
// rule's dictionary.
struct ELBlockerEntry {
  struct Action {
    std::optional<std::string> type;  // "Block" or "CssDisplayNone"; written as "block", ...
    std::optional<std::string> selector;

    nlohmann::json toDictionary() const;
  };

  struct Trigger {
    std::optional<std::string> urlFilter;
    std::optional<bool> urlFilterIsCaseSensitive;
    std::optional<std::vector<std::string>> resourceType;
    std::optional<std::vector<std::string>> loadType;
    std::optional<std::vector<std::string>> ifDomain;
    std::optional<std::vector<std::string>> unlessDomain;

    nlohmann::json toDictionary() const;
  };

  Action action;
  Trigger trigger;

  // {"action": ..., "trigger": ...} with Safari's key names.
  nlohmann::json toDictionary() const;

  // The rule as JSON text, compact or pretty-printed, by the platform's JSON writer.
  foundation::Result<std::string> toJSONString(bool pretty) const;
};

// The rules as one JSON array, in order.
foundation::Result<std::string> toJSONString(const std::vector<ELBlockerEntry>& entries, bool pretty);

// Consecutive rules written as JSON apart from the stream they go to (on another thread, say), then
// added to it whole with ELRulesJSONStream::add(batch). Cleared, it keeps its memory for the next.
class ELRulesJSONBatch {
 public:
  explicit ELRulesJSONBatch(bool pretty);
  ~ELRulesJSONBatch();
  ELRulesJSONBatch(const ELRulesJSONBatch&) = delete;
  ELRulesJSONBatch& operator=(const ELRulesJSONBatch&) = delete;

  // False when the rule is not well-formed UTF-8: it is left out, and so is every later one (as in
  // the stream, where it would be an error).
  bool add(const ELBlockerEntry& entry);
  size_t size() const { return size_; }
  void clear();
  // Room for `bytes` of text, so that a batch whose size is known roughly grows at most once.
  void reserve(size_t bytes);

 private:
  friend class ELRulesJSONStream;

  std::unique_ptr<class ELJSONWriter> writer_;  // inside an array that already holds rules
  size_t size_ = 0;
  size_t written_ = 0;  // the text of the rules added, without a failed one's
  bool failed_ = false;
};

// The same array written rule by rule and handed to a sink in pieces of about 64 KB, for lists too
// large to hold whole: the pieces joined are what toJSONString writes.
//
//   ELRulesJSONStream stream(false, [&](std::string_view piece) { return output.write(piece); });
//   for (const ELBlockerEntry& entry : ...) stream.add(entry);
//   stream.finish();
class ELRulesJSONStream {
 public:
  // Takes a piece; an error ends the stream.
  using Sink = std::function<foundation::Result<void>(std::string_view piece)>;

  ELRulesJSONStream(bool pretty, Sink sink);
  ~ELRulesJSONStream();
  ELRulesJSONStream(const ELRulesJSONStream&) = delete;
  ELRulesJSONStream& operator=(const ELRulesJSONStream&) = delete;

  // The stream's first error, if any: a rule that is not well-formed UTF-8, or the sink's. After
  // one nothing more is written.
  foundation::Result<void> add(const ELBlockerEntry& entry);
  // The batch's rules, written with the same layout as by add(); handed over at once.
  foundation::Result<void> add(const ELRulesJSONBatch& batch);
  // Closes the array and hands over the last piece.
  foundation::Result<void> finish();

 private:
  foundation::Result<void> handOver();
  foundation::Result<void> failed(foundation::Error error);

  std::unique_ptr<class ELJSONWriter> writer_;
  Sink sink_;
  std::optional<foundation::Error> error_;
  bool holdsRules_ = false;
};

}  // namespace brenvik
