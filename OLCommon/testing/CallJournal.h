#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/objc/Class.h"

namespace olcommon::testing {

// The calls that doubles of the library's neighbours received, in order, each as one line:
// "Notivo startWithAppkey: KEY". Any thread.
class CallJournal {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool contains(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
  }
  // Calls that begin with `prefix`.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls()) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// An argument as a journal line shows it: texts and numbers as they are, nil as "nil", objects as
// "<object>", blocks as "<block>", other values as JSON.
inline std::string describeArgument(const objc::Value& value) {
  if (value.isNil()) return "nil";
  if (value.object()) return "<object>";
  if (value.block()) return "<block>";
  if (std::optional<std::string> text = value.text()) return *text;
  return value.plist().dump();
}

// A method that writes "LABEL ARG ARG..." to the journal and answers `answer`.
inline objc::ClassMethod recordingMethod(std::shared_ptr<CallJournal> journal, std::string label,
                                         objc::Value answer = {}) {
  return [journal = std::move(journal), label = std::move(label), answer](const objc::Arguments& arguments) {
    std::string call = label;
    for (const objc::Value& argument : arguments) call += " " + describeArgument(argument);
    journal->add(call);
    return answer;
  };
}

}  // namespace olcommon::testing
