/*
 * Keeps a list of labels, newest last, filled whole from a "!"-separated text or one label at a
 * time.
 */
#include "OLAnalytics/Models/OLAggregatedValue.h"

#include <algorithm>

namespace olanalytics {
namespace {

constexpr std::size_t kMostRecentLabels = 8;

}  // namespace

void OLAggregatedValue::setLabelsWithString(const char* text) {
  labels.clear();
  if (!text || !*text) return;
  std::string_view rest(text);
  for (std::size_t bang = rest.find('!');; bang = rest.find('!')) {
    // Without a further "!" the position is npos and substr takes all that is left: "a!!c" gives
    // "a", "" and "c".
    labels.emplace_back(rest.substr(0, bang));
    if (bang == std::string_view::npos) break;
    rest.remove_prefix(bang + 1);
  }
}

void OLAggregatedValue::addLabels(std::string_view label) {
  if (label.empty()) return;
  if (auto held = std::find(labels.begin(), labels.end(), label); held != labels.end()) {
    // Shifts the later labels forward and puts the held one last: 1 2 3 with 2 becomes 1 3 2.
    std::rotate(held, held + 1, labels.end());
    return;
  }
  labels.emplace_back(label);
  if (labels.size() > kMostRecentLabels) labels.erase(labels.begin());
}

}  // namespace olanalytics
