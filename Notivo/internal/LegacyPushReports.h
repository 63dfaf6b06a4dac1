#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

namespace olcommon {
class OLWorkComponent;
}

namespace notivo::internal {

// The push component's legacy mode: clicks (type 1024) wait in the click cache and go out in
// envelopes of the default kind, cut to the dispatcher's budget (300 bytes a record). Work queue
// only.

// Keeps a type-1024 click and, for any event with an object while the builder is ready, builds one
// envelope of what waits (or an empty push list).
void legacyWorkEvent(std::int32_t type, const nlohmann::json& fact, olcommon::OLWorkComponent& component);
// Below 2048 bytes asks the dispatcher for an envelope of `component` alone (type 1) and answers
// null; otherwise what waits, cut to the budget.
nlohmann::json legacySetupReportData(std::int64_t budget, const std::shared_ptr<olcommon::OLWorkComponent>& component);
// Forgets the click header and the taken clicks.
void legacyRemoveCacheData();
// The taken clicks wait again, before what arrived since.
void restoreTakenClicks();
// Moves every waiting click to the taken ones: {"content": {"push": [...]}, "header": the click
// header}, or null when none waits.
nlohmann::json readCachedData();
// The first budget/300 taken clicks; the rest wait again. The header gets "eof": `length`.
nlohmann::json readCachedDataWithSize(std::int64_t budget, std::int64_t length);

}  // namespace notivo::internal
