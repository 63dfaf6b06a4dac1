#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace notivo {

// An ordered collection whose elements are reached by position and by key. Positions stay dense
// from 0: removing an element moves every later one down a place. Not thread-safe; its owner
// guards it.
class OLHashArray {
 public:
  OLHashArray() = default;

  // A null object does nothing. A new key appends; a key already present replaces its element in
  // place.
  void addObject(nlohmann::json object, const std::string& key);
  std::optional<nlohmann::json> objectForKey(const std::string& key) const;
  // Nothing for a position at or past the end.
  std::optional<nlohmann::json> objectAtIndex(std::size_t index) const;
  void removeObjectForKey(const std::string& key);
  // Nothing for a position at or past the end.
  void removeObjectAtIndex(std::size_t index);
  void removeAllObjects();
  std::size_t count() const { return arrayForObjects_.size(); }
  // "[array][dictForKeyID][dictForIdKey]", each as JSON.
  std::string description() const;

  // The keyed-archive form: {"arrayForObjects": [...], "dictForKeyID": {key: position},
  // "dictForIdKey": {"position": key}} (archive keys are texts, so positions are decimals).
  nlohmann::json encodeWithCoder() const;
  // An empty collection, after a log line, when the archive is not one whose parts agree.
  static OLHashArray initWithCoder(const nlohmann::json& coded);
  std::string archivedData() const;
  static OLHashArray unarchived(std::string_view bytes);

 private:
  void remove(std::size_t index, const std::string& key);

  std::vector<nlohmann::json> arrayForObjects_;
  std::map<std::string, std::size_t> dictForKeyID_;
  std::map<std::size_t, std::string> dictForIdKey_;
};

}  // namespace notivo
