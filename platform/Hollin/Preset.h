#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace hollin {

// Posted on the device's notification centre when new presets arrive.
inline constexpr const char* JSONUpdatedNotification = "JSONUpdatedNotification";

// The preset store: named values that the maker configures from afar. Here the store is local to
// the device, a JSON object in Library/Hollin/presets.json that lasts from one launch to the next.
class JSON {
 public:
  // Configures the store at launch and loads it. Stored presets are announced once, as the
  // launch's arrival of presets: JSONUpdatedNotification is posted on the main queue. The access
  // id, key, region and object path name the remote document; the local store needs none of them.
  static void setupPMs(const std::string& id, const std::string& key, const std::string& region,
                       const std::string& secret);

  // New presets arrive: they replace the stored ones (written atomically) and
  // JSONUpdatedNotification is posted on the calling thread. Returns false, changing nothing,
  // when `presets` is not an object or cannot be stored.
  static bool update(const nlohmann::json& presets);

  // Every stored preset, as one object.
  static nlohmann::json stored();
};

class Preset {
 public:
  // The preset `name`, or null when there is none. With `localized`, a value that is a table of
  // languages gives one entry: the first of the device's language code, its shorter forms
  // ("zh-Hans" then "zh"), "others" and "en" that the table holds. A value holding none of those
  // keys is not such a table and comes back whole.
  static nlohmann::json named(const std::string& name, bool localized);
};

}  // namespace hollin
