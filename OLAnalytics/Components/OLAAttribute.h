#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Models/OLComEvent.h"

namespace olanalytics {

// The two property sets that travel with every session, and the first-launch events.
//
// Super properties ("pellorSuper.plist") and pre-properties ("pellorPre.plist") are dictionaries
// kept in the library's directory, loaded at creation (a corrupt file, or one that holds no
// dictionary, is read as empty with a line on standard error) and written by the engine on its
// work queue (types 515 to 520), an empty set as no file. The engine puts them in the session row
// at each session end ("__sp", "__pp") and the pre-properties in each session start ("_$pp").
//
// First-launch events are ids in the engine's `track_list` (id -> 0 until first seen, then 1),
// set by the app (at most 5) or by the imprint's "track_list" (at most 10 ids, which replace the
// list), mirrored under "pellorFirstEvent" in the settings cache.
//
// Each refusal logs one keyed line (component 1; errors and warnings) and changes nothing. Any
// thread: the sets are guarded, and the first-launch list is changed on the work queue only.
class OLAAttribute : public OLComEvent {
 public:
  static constexpr std::size_t kMaxPreProperties = 10;
  static constexpr std::size_t kMaxKeyBytes = 128;
  static constexpr std::size_t kMaxValueBytes = 256;
  static constexpr std::size_t kMaxArrayValues = 10;
  static constexpr std::size_t kMaxAppFirstLaunchEvents = 5;
  static constexpr std::size_t kMaxServerFirstLaunchEvents = 10;
  // The settings-cache key of the engine's first-launch list.
  static constexpr const char* kFirstLaunchEventsKey = "pellorFirstEvent";
  // The line that refuses a set holding text that is not UTF-8.
  static constexpr const char* kNotUtf8PropertiesLine = "A property set holding text that is not UTF-8 is refused.";

  // Loads both sets from their files.
  OLAAttribute();

  static OLAAttribute& sharedInstance();

  // A non-empty dictionary goes to the engine as type 518 ("analytics_init_error47" for anything
  // else, "analytics_init_error48" for an empty one).
  void registerPreProperties(const nlohmann::json& properties);
  // Type 519 with the key; an empty key logs "analytics_init_error50".
  void unregisterPreProperty(const std::string& key);
  // Type 520.
  void clearPreProperties();
  // A copy of the pre-properties.
  nlohmann::json getPreProperties() const { return pellorPreDic(); }
  // Adds ids to the first-launch list, on the work queue (waiting for it), as far as the
  // application's five allow.
  void setFirstLaunchEvent(const nlohmann::json& ids);
  // Appends the events stored in "pellorEvents.plist" to `events`, then writes `events` there when
  // it is a non-empty array.
  void pellorWriteToFile(nlohmann::json& events);

  nlohmann::json pellorDic() const;
  void setPellorDic(nlohmann::json properties);
  nlohmann::json pellorPreDic() const;
  void setPellorPreDic(nlohmann::json properties);

  // The accepted copy of a property set for `type` "pre", "sp" or any other: an empty dictionary
  // for what is not a dictionary, nothing when any pair fails. At most 10 pre-properties, keys of
  // at most 128 bytes ("sp": only "olsp_1" to "olsp_5"), values a non-empty text of at most 256
  // bytes, a number (a Boolean counts, stored as 1 or 0; whole values as integers), or but for
  // "pre" an array of at most 10 such texts and numbers.
  static std::optional<nlohmann::json> propertyFilter(const nlohmann::json& properties, const std::string& type);
  static bool checkValidKey(const nlohmann::json& key, const std::string& type);
  // The text when it is within its limit; nothing (with a line) when longer, or for a non-text.
  static std::optional<std::string> truncateStringKey(const nlohmann::json& key);
  static std::optional<std::string> truncateValueStringKey(const nlohmann::json& value);
  static bool checkValidStringValue(const nlohmann::json& value);
  static bool checkValidNumberValue(const nlohmann::json& value);
  static bool checkValidArrayValue(const nlohmann::json& value);
  // The elements when every one is a number or a text that passes; nothing for an empty array, an
  // array of 11 or more, or any other element ("analytics_init_error27").
  static std::optional<nlohmann::json> filterValidArrayValueWithValueArray(const nlohmann::json& values);

  // Takes a new imprint "track_list" ("!"-separated ids) as the engine's first-launch list,
  // keeping the numbers already held. Work queue.
  static void megerImpintAndLocalForFirstLaunch();
  // {"$st_fl": 1} the first time an id of the engine's first-launch list is seen (its number
  // goes from 0 to 1, and the list is stored); else empty. Work queue.
  static nlohmann::json firstLaunchMark(const std::string& eventId);
  // An id of at most 128 bytes; nothing (with "analytics_init_error69") for a longer one.
  static std::optional<std::string> truncateFirstLaunchEventStringKey(const std::string& id);
  // The non-empty text ids of at most 128 bytes, in order.
  static nlohmann::json filterValidArrayValueWithFirstLaunchEvent(const nlohmann::json& ids);
  // The elements of `array` that `orgArray` does not hold; all of them unless `orgArray` is a
  // non-empty array.
  static nlohmann::json filterValidArray(const nlohmann::json& array, const nlohmann::json& orgArray);

  // Writes a set to its file; an empty set removes the file. False (with a line) when it could not.
  static bool storeSet(const std::filesystem::path& file, const nlohmann::json& properties);

 private:
  void addFirstLaunchEvents(const nlohmann::json& ids);

  mutable std::mutex mutex_;
  nlohmann::json pellorDic_;     // guarded by mutex_
  nlohmann::json pellorPreDic_;  // guarded by mutex_
  std::string handledTrackList_;  // the imprint value taken last; work queue only
};

}  // namespace olanalytics
