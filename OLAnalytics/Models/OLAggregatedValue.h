#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olanalytics {

// Sums of values and times with the labels seen most recently.
class OLAggregatedValue {
 public:
  OLAggregatedValue() { labels.reserve(10); }

  // The labels become the parts of `text` split at "!"; none for null or an empty text.
  void setLabelsWithString(const char* text);
  // Keeps the 8 most recent labels: a held one moves to the end, a new one is appended and the
  // oldest goes beyond 8. An empty label is ignored.
  void addLabels(std::string_view label);

  std::int64_t valueSum = 0;
  std::int64_t tsSum = 0;
  std::int32_t count = 0;
  std::int32_t twNum = 0;
  std::vector<std::string> labels;
};

}  // namespace olanalytics
