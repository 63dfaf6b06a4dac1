/*
 * Registers a class named OLCommonLogManager whose class methods write into a state that the test
 * can read. Log lines, levels and component names arrive as Objective-C style arguments, are
 * unpacked by position with a default for what is missing, and are stored under one mutex. The
 * readers take the same mutex and return copies, so a test can look at them while other threads go
 * on logging.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLWorkDispatch.h"
#include "platform/dispatch/Queue.h"
#include "platform/objc/Registry.h"

namespace olcommon::testing {

// Stands in for the outside log manager while it lives: every component allows every level, and
// each line is kept with its format and arguments. Make it before the library's first log line
// (the library keeps the manager it finds). Any thread.
class RecordingLogManager {
 public:
  struct Line {
    std::int64_t component;
    std::int64_t flag;
    std::string format;
    nlohmann::json arguments;
    bool onWorkQueue = false;  // logged from the library's work queue
  };

  // The handlers capture the shared state, not this object, so a handler that still holds it keeps
  // the state alive by itself.
  RecordingLogManager()
      : state_(std::make_shared<State>()),
        registrar_(objc::ClassRegistrar::replacing(objc::Class("OLCommonLogManager")
                       .classMethod("registerOLCommonComponent:withPrefixName:withComponentVersion:",
                                    [state = state_](const objc::Arguments& a) -> objc::Value {
                                      std::lock_guard lock(state->mutex);
                                      // A component registered again replaces its earlier name. A
                                      // missing number counts as component 0 and a missing name as
                                      // empty text.
                                      state->registered[a.at(0).integer().value_or(0)] = a.at(1).text().value_or("");
                                      return true;
                                    })
                       .classMethod("setOLCommonComponent:withLogLevel:",
                                    [state = state_](const objc::Arguments& a) -> objc::Value {
                                      std::lock_guard lock(state->mutex);
                                      state->levels[a.at(0).integer().value_or(0)] = a.at(1).integer().value_or(0);
                                      return true;
                                    })
                       .classMethod("checkValidCommonLogLevel:withLogFlag:",
                                    [](const objc::Arguments&) -> objc::Value { return true; })
                       .classMethod("log:flag:context:file:function:line:tag:format:args:component:",
                                    [state = state_](const objc::Arguments& a) -> objc::Value {
                                      std::lock_guard lock(state->mutex);
                                      // Arguments are numbered in the order of the selector's
                                      // parts, from 0: flag is 1, format is 7, args is 8 and
                                      // component is 9. Whether the line came from the work queue
                                      // must be asked here, inside the handler, because it depends
                                      // on the queue running at this moment.
                                      state->lines.push_back({a.at(9).integer().value_or(0), a.at(1).integer().value_or(0),
                                                              a.at(7).text().value_or(""), a.at(8).plist(),
                                                              loggedFromWorkQueue()});
                                      return {};
                                    }))) {}

  std::vector<Line> lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
  }
  // The lines whose format is `format` (a message key, while no message bundle is loaded).
  std::vector<Line> linesWithFormat(const std::string& format) const {
    // The lines are moved out of the copy made by lines(), so the kept ones stay as they are.
    std::vector<Line> found;
    for (Line& line : lines()) {
      if (line.format == format) found.push_back(std::move(line));
    }
    return found;
  }
  std::map<std::int64_t, std::int64_t> levels() const {
    std::lock_guard lock(state_->mutex);
    return state_->levels;
  }
  std::map<std::int64_t, std::string> registered() const {
    std::lock_guard lock(state_->mutex);
    return state_->registered;
  }

 private:
  static bool loggedFromWorkQueue() {
    // There may be no current queue, as on a plain thread; such a line counts as not from the work
    // queue.
    const std::shared_ptr<dispatch::Queue> queue = dispatch::Queue::current();
    return queue && queue->label() == kWorkQueueLabel;
  }

  struct State {
    std::mutex mutex;
    std::vector<Line> lines;
    std::map<std::int64_t, std::int64_t> levels;
    std::map<std::int64_t, std::string> registered;
  };

  // Declared before registrar_ because members are built in this order: the handlers made for the
  // registrar copy state_, which must already be set.
  const std::shared_ptr<State> state_;
  const objc::ClassRegistrar registrar_;
};

}  // namespace olcommon::testing
