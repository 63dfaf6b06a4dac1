// Experiments: the server buckets the device into a group by its signature and gives the group a
// report policy ("RPT") or an upload host order ("DOM").

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "OLCommon/package/internal/PayloadText.h"

namespace olcommon {
namespace {

// Groups count from 1, so -1 is never a group. It marks a missing value too, so an experiment
// value of -1 counts as not chosen.
constexpr int kNoGroup = -1;
// In order: method, groups, sampling, threshold, kind and values, as in
// "FIXED|2|SIG13|0.5|RPT|3,5".
constexpr std::size_t kExperimentParts = 6;
// Byte offsets into the signature. The group draw reads bytes 6 to 8 and the sampling draw 12 to
// 14, so the two do not share bits.
constexpr std::size_t kGroupSignatureIndex = 6;
constexpr std::size_t kSamplingSignatureIndex = 12;
constexpr double kWeightTolerance = 0.000001;

struct Experiment {
  std::string method;
  std::vector<std::string> groups;  // weights, or the fixed group
  std::string sampling;
  std::string threshold;
  std::string kind;
  std::vector<std::string> values;
};

void logError(const char* key) { logKeyed(kLogComponentCommon, kLogFlagError, LogKey(key)); }

// The group, from 1; kNoGroup when none applies.
std::int64_t chooseGroup(const Experiment& experiment) {
  // The weights cut the range from 0 into neighbouring slices, one for each value. With 0.5,0.5 a
  // fraction of 0.625 misses 0 to 0.5 and falls into group 2. Weights that add up to less than 1
  // leave the remaining devices without a group.
  if (experiment.method == "SIG7" && experiment.groups.size() == experiment.values.size()) {
    const double fraction = OLBuildPayload::calcProbWithSigIndex(kGroupSignatureIndex);
    double sum = 0;
    for (std::size_t i = 0; i < experiment.groups.size(); ++i) {
      const double weight = internal::doubleValue(experiment.groups[i]);
      // The tolerance widens the lower edge, so that rounding in the running sum cannot open a gap
      // between two slices.
      if (fraction > sum - kWeightTolerance && fraction < sum + weight) return static_cast<std::int64_t>(i + 1);
      sum += weight;
    }
    return kNoGroup;
  }
  // The group is a 1-based position in the values. front() relies on configureExperimentWithString
  // refusing an empty groups part.
  if (experiment.method == "FIXED" && experiment.values.size() >= experiment.groups.size()) {
    const std::int64_t group = internal::integerValue(experiment.groups.front());
    const auto count = static_cast<std::int64_t>(experiment.values.size());
    return group >= 1 && group <= count ? group : kNoGroup;
  }
  // Reached by an unknown method and also by a known one with unfitting counts, such as SIG7 with
  // two weights and three values.
  logError("common_integrationtest_error2");
  return kNoGroup;
}

// The group's value when the device falls within the sampling; kNoGroup otherwise.
std::int64_t chooseValue(const Experiment& experiment, std::int64_t group) {
  if (group == kNoGroup || experiment.sampling != "SIG13") return kNoGroup;
  // The threshold itself is outside: with 0.5, a fraction of 0.125 is sampled and 0.5 is not.
  if (OLBuildPayload::calcProbWithSigIndex(kSamplingSignatureIndex) >= internal::doubleValue(experiment.threshold)) {
    return kNoGroup;
  }
  if (experiment.kind != "RPT" && experiment.kind != "DOM") {
    logError("common_integrationtest_error3");
    return kNoGroup;
  }
  // chooseGroup returns only groups from 1 to the number of values, so the index stays in range.
  return internal::integerValue(experiment.values[static_cast<std::size_t>(group - 1)]);
}

// Group number and value are stored or removed together, so neither outlasts the other.
void keep(nlohmann::json& groups, const std::string& kind, const char* valueKey, std::int64_t group,
          std::optional<std::int64_t> value) {
  if (value) {
    groups[kind] = group;
    OLConfigureCache::setObject(*value, valueKey);
  } else {
    groups.erase(kind);
    OLConfigureCache::removeObjectForKey(valueKey);
  }
}

}  // namespace

void OLBuildPayload::configureExperimentWithString(const std::string& text) {
  if (text.empty()) return;
  const std::vector<std::string> parts = internal::components(text, '|');
  if (parts.size() != kExperimentParts) {
    logError("common_integrationtest_error1");
    return;
  }
  // Texts refused up to here leave the stored experiment alone; one that fails later in the choice
  // clears the entry of its kind.
  if (parts[1].empty() || parts[5].empty()) {
    logError("common_integrationtest_error4");
    return;
  }
  const Experiment experiment{parts[0], internal::components(parts[1], ','), parts[2], parts[3], parts[4],
                              internal::components(parts[5], ',')};
  const std::int64_t group = chooseGroup(experiment);
  const std::int64_t value = chooseValue(experiment, group);
  const bool chosen = group != kNoGroup && value != kNoGroup;

  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(internal::kExperimentGroupInfoKey);
  // Starting from the stored object keeps the other kind's group; anything stored that is no
  // object is replaced.
  nlohmann::json groups = stored && stored->is_object() ? *stored : nlohmann::json::object();
  if (experiment.kind == "RPT") {
    keep(groups, "RPT", internal::kExperimentRPTKey, group, chosen ? std::optional(value) : std::nullopt);
  } else if (experiment.kind == "DOM") {
    // The stored flag is the reverse of the value: 0 is stored as 1, and any other value as 0.
    keep(groups, "DOM", internal::kExperimentDOMKey, group, chosen ? std::optional<std::int64_t>(value == 0 ? 1 : 0) : std::nullopt);
  }
  OLConfigureCache::setObject(groups, internal::kExperimentGroupInfoKey);
}

// Gives a fraction from 0 up to but not including 1, the same for the same signature. Without a
// usable signature it is 0, which lies below any positive threshold.
double OLBuildPayload::calcProbWithSigIndex(std::size_t index) {
  std::optional<std::string> signature = internal::storedSignature();
  if (!signature || index + 5 > signature->size()) return 0;
  // Through unsigned char, a byte such as 0x80 stays 128 and is not sign-extended into the higher
  // digits.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>((*signature)[index + i])); };
  // The first five of the ten hex digits of five bytes.
  const unsigned digits = (byte(0) << 12) | (byte(1) << 4) | (byte(2) >> 4);
  return static_cast<double>(digits) / static_cast<double>(1u << 20);
}

}  // namespace olcommon
