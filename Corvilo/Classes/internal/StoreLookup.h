#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvilo::internal {

// The newest published version, as the store's lookup service describes it.
struct StoreRelease {
  std::string version;
  std::optional<std::string> trackViewUrl;
  std::optional<std::string> releaseNotes;
};

// The first result of a lookup answer: a JSON object with a non-empty "results" array whose first
// element is an object with a text "version". Nothing for any other answer; "trackViewUrl" and
// "releaseNotes" count only as texts.
std::optional<StoreRelease> parseLookupAnswer(std::string_view body);

// Stores the release in the standard user defaults: "NewVersion.1", "ReleaseNote.1" with it (empty
// without notes, so that the notes always belong to the stored version) and "TrackUrl.1" when
// there is a link.
void saveStoreRelease(const StoreRelease& release);

}  // namespace corvilo::internal
