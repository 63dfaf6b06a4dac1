#pragma once

#include <cstdint>
#include <string>

namespace olanalytics {

// Arguments that would read alike in an overload: a duration in milliseconds and a primary key.
//
//   olanalytics::Metrova::event("download", olanalytics::Durations{1200});
//   olanalytics::Metrova::endEvent("upload", olanalytics::PrimaryKey{"file-7"});
struct Durations {
  std::int32_t milliseconds;
};
struct PrimaryKey {
  std::string value;
};

}  // namespace olanalytics
