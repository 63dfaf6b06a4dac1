/*
 * Takes a release out of the lookup service's JSON answer and stores it in the user defaults.
 * parseLookupAnswer checks each level before it goes deeper and gives up at the first mismatch;
 * saveStoreRelease expects a release that already has its version.
 */
#include "Corvilo/Classes/internal/StoreLookup.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"

namespace corvilo::internal {
namespace {

// A member of another type counts as absent: "version": 2 yields no release, while "releaseNotes":
// 5 only drops the notes.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<StoreRelease> parseLookupAnswer(std::string_view body) {
  foundation::Result<nlohmann::json> parsed = foundation::JSONSerialization::JSONObjectWithData(body);
  if (!parsed.ok()) return std::nullopt;
  const nlohmann::json& answer = parsed.value();
  if (!answer.is_object() || answer.empty()) return std::nullopt;
  auto results = answer.find("results");
  // The emptiness check has to precede front(), which is undefined on an empty array.
  if (results == answer.end() || !results->is_array() || results->empty()) return std::nullopt;
  const nlohmann::json& first = results->front();
  if (!first.is_object()) return std::nullopt;
  std::optional<std::string> version = textMember(first, "version");
  if (!version) return std::nullopt;
  return StoreRelease{*version, textMember(first, "trackViewUrl"), textMember(first, "releaseNotes")};
}

void saveStoreRelease(const StoreRelease& release) {
  auto defaults = foundation::UserDefaults::standard();
  defaults->setString(release.version, "NewVersion.1");
  defaults->setString(release.releaseNotes.value_or(""), "ReleaseNote.1");
  if (release.trackViewUrl) defaults->setString(*release.trackViewUrl, "TrackUrl.1");
}

}  // namespace corvilo::internal
