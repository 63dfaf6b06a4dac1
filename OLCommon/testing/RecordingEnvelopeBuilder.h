/*
 * Plays the envelope builder for tests of code that asks for envelopes. The overrides that stand
 * for builder actions note their call through record() and answer from the public fields, which a
 * test sets beforehand; the envelope builds go through build(), which also runs the duringBuild
 * hook. A test then reads the calls back as copies with calls() or callsNamed(). The list of calls
 * is the state shared between threads, and mutex_ guards it.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/EnvelopeBuilding.h"

namespace olcommon::testing {

// An envelope builder that answers as set up and keeps every call: its name and its arguments as
// a JSON array. Builds answer `buildResult`. Any thread.
class RecordingEnvelopeBuilder final : public EnvelopeBuilding {
 public:
  struct Call {
    std::string name;
    nlohmann::json arguments;
  };

  // The answers given by the overrides. They are read without the mutex, so set them before
  // another thread starts calling the builder.
  bool ready = true;
  std::int64_t space = 2093140;
  int defconLevel = 0;
  std::int64_t rows = 0;
  nlohmann::json buildResult = {{"header", {{"built", true}}}};
  nlohmann::json insertResult = {{"inserted", true}};
  std::map<std::string, std::string> imprint;
  // Runs inside each build, on the work queue: what the build sees of the world.
  std::function<void()> duringBuild;

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Works on the copy that calls() returns, so moving entries out of it leaves the recorded list
  // whole. Order of calls is kept.
  std::vector<Call> callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (Call& call : calls()) {
      if (call.name == name) found.push_back(std::move(call));
    }
    return found;
  }

  // The comma operator records the call first and then yields the field as the answer. The empty
  // braces make a null JSON value, so a call without arguments is kept with null, not with [].
  bool isReadyBuild() override { return record("isReadyBuild", {}), ready; }
  std::int64_t maxDataSpace() override { return record("maxDataSpace", {}), space; }
  int defcon() override { return record("defcon", {}), defconLevel; }
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) override {
    return build("buildEnvelopeWithExtHeader", {header, content});
  }
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                            const std::string& subFolder) override {
    return build("buildEnvelopeWithExtHeader:subFolder", {header, content, subFolder});
  }
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                            const std::string& pathURL, const std::string& type,
                                            const std::string& version) override {
    // Recorded under the same name as the form with two arguments; tell them apart by the size of
    // the arguments, 5 against 2.
    return build("buildEnvelopeWithExtHeader", {header, content, pathURL, type, version});
  }
  nlohmann::json buildEnvelopeWithHeader(const nlohmann::json& header, const nlohmann::json& content,
                                         const std::optional<std::string>& path, const std::string& type,
                                         const std::string& version) override {
    // A path left out is kept as null, so the type stays at index 3 and the version at index 4
    // either way.
    return build("buildEnvelopeWithHeader", {header, content, path ? nlohmann::json(*path) : nullptr, type, version});
  }
  nlohmann::json buildZeroEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) override {
    return build("buildZeroEnvelopeWithExtHeader", {header, content});
  }
  nlohmann::json buildInternalData() override { return record("buildInternalData", {}), nlohmann::json{{"by", "x"}}; }
  nlohmann::json insertToCacheTable(const nlohmann::json& header, const nlohmann::json& content, const std::string& type,
                                    const std::optional<std::string>& path, const std::string& version) override {
    // The path comes after the type here, at index 3, unlike in buildEnvelopeWithHeader, where it
    // is at index 2.
    record("insertToCacheTable", {header, content, type, path ? nlohmann::json(*path) : nullptr, version});
    return insertResult;
  }
  void loadCacheData() override { record("loadCacheData", {}); }
  std::int64_t cacheRowCount() override { return record("cacheRowCount", {}), rows; }
  // Lookups are not recorded; a key that is not in imprint gives nothing.
  std::optional<std::string> imprintProperty(const std::string& key) override {
    std::lock_guard lock(mutex_);
    auto found = imprint.find(key);
    if (found == imprint.end()) return std::nullopt;
    return found->second;
  }

 private:
  void record(std::string name, nlohmann::json arguments) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(name), std::move(arguments)});
  }
  nlohmann::json build(std::string name, nlohmann::json arguments) {
    record(std::move(name), std::move(arguments));
    // The lock taken by record() is released by now, so the hook may call calls() without a
    // deadlock and finds this build already in the list.
    if (duringBuild) duringBuild();
    return buildResult;
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;  // guarded by mutex_
};

}  // namespace olcommon::testing
