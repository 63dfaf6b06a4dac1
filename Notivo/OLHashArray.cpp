/*
 * Keeps JSON objects in a vector for order, with two maps beside it: key to position and position
 * to key. Adding, replacing and removing change the three together, and both kinds of removal end
 * in one private step that renumbers the maps. Encoding writes all three parts out. Decoding
 * rebuilds them only after checking that the two maps mirror each other, so a collection read from
 * an archive obeys the same rule as one built by calls.
 */
#include "Notivo/OLHashArray.h"

#include <charconv>

#include "Notivo/internal/PushLog.h"
#include "platform/foundation/KeyedArchive.h"

namespace notivo {
namespace {

// The whole text has to be a decimal number that fits: "12" gives 12, while "", "-1", "1x" and an
// overflowing number give nothing. Leading zeros pass, so "1" and "01" both give 1.
std::optional<std::size_t> positionOf(const std::string& text) {
  std::size_t position = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), position);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return position;
}

}  // namespace

void OLHashArray::addObject(nlohmann::json object, const std::string& key) {
  if (object.is_null()) return;
  if (auto found = dictForKeyID_.find(key); found != dictForKeyID_.end()) {
    // The position does not change, so neither map needs an update.
    arrayForObjects_[found->second] = std::move(object);
    return;
  }
  // Taken before the push, when the size is still the index the new element will get.
  const std::size_t position = arrayForObjects_.size();
  arrayForObjects_.push_back(std::move(object));
  dictForKeyID_[key] = position;
  dictForIdKey_[position] = key;
}

std::optional<nlohmann::json> OLHashArray::objectForKey(const std::string& key) const {
  auto found = dictForKeyID_.find(key);
  if (found == dictForKeyID_.end()) return std::nullopt;
  return arrayForObjects_[found->second];
}

std::optional<nlohmann::json> OLHashArray::objectAtIndex(std::size_t index) const {
  if (index >= arrayForObjects_.size()) return std::nullopt;
  return arrayForObjects_[index];
}

void OLHashArray::removeObjectForKey(const std::string& key) {
  auto found = dictForKeyID_.find(key);
  if (found == dictForKeyID_.end()) return;
  remove(found->second, key);
}

void OLHashArray::removeObjectAtIndex(std::size_t index) {
  auto found = dictForIdKey_.find(index);
  // The map lookup alone decides while the maps and the vector agree; the size test guards the
  // erase on the vector.
  if (found == dictForIdKey_.end() || index >= arrayForObjects_.size()) return;
  remove(index, found->second);
}

// Removes the element and both entries, then moves every later element down a place.
void OLHashArray::remove(std::size_t index, const std::string& key) {
  arrayForObjects_.erase(arrayForObjects_.begin() + static_cast<std::ptrdiff_t>(index));
  // On removal by position, key refers to the string inside dictForIdKey_, so it must be used
  // before the next line destroys that entry.
  dictForKeyID_.erase(key);
  dictForIdKey_.erase(index);
  const std::size_t count = arrayForObjects_.size();
  // With a, b, c and index 0, count is 2: b moves from 1 to 0, then c from 2 to 1. Going upwards
  // reads each entry before it is overwritten.
  for (std::size_t i = index; i < count; ++i) {
    const std::string moved = dictForIdKey_[i + 1];
    dictForKeyID_[moved] = i;
    dictForIdKey_[i] = moved;
  }
  // The last key now stands at its old place too, here c at 2. If the last element was removed,
  // the loop did not run and this erases nothing.
  dictForIdKey_.erase(count);
}

void OLHashArray::removeAllObjects() {
  arrayForObjects_.clear();
  dictForKeyID_.clear();
  dictForIdKey_.clear();
}

nlohmann::json OLHashArray::encodeWithCoder() const {
  nlohmann::json coded = {{"arrayForObjects", arrayForObjects_},
                          {"dictForKeyID", nlohmann::json::object()},
                          {"dictForIdKey", nlohmann::json::object()}};
  for (const auto& [key, position] : dictForKeyID_) coded["dictForKeyID"][key] = position;
  for (const auto& [position, key] : dictForIdKey_) coded["dictForIdKey"][std::to_string(position)] = key;
  return coded;
}

std::string OLHashArray::description() const {
  const nlohmann::json coded = encodeWithCoder();
  return "[" + coded["arrayForObjects"].dump() + "][" + coded["dictForKeyID"].dump() + "][" +
         coded["dictForIdKey"].dump() + "]";
}

OLHashArray OLHashArray::initWithCoder(const nlohmann::json& coded) {
  OLHashArray decoded;
  const auto refuse = [] {
    internal::logPush(olcommon::kLogFlagError, "push_hasharray_error1");
    return OLHashArray();
  };
  if (!coded.is_object()) return refuse();
  const nlohmann::json objects = coded.value("arrayForObjects", nlohmann::json());
  const nlohmann::json keyIDs = coded.value("dictForKeyID", nlohmann::json());
  const nlohmann::json idKeys = coded.value("dictForIdKey", nlohmann::json());
  // A missing part was read as null and fails its type test here. Equal sizes are needed because
  // the loop below walks only one of the maps.
  if (!objects.is_array() || !keyIDs.is_object() || !idKeys.is_object() || keyIDs.size() != objects.size() ||
      idKeys.size() != objects.size()) {
    return refuse();
  }
  for (const auto& [positionText, key] : idKeys.items()) {
    const std::optional<std::size_t> position = positionOf(positionText);
    if (!position || *position >= objects.size() || !key.is_string()) return refuse();
    const auto back = keyIDs.find(key.get<std::string>());
    // Both directions must agree: if position 1 names "b", then "b" must map to 1. The type test
    // comes first so that a negative or fractional number is refused, not converted.
    if (back == keyIDs.end() || !back->is_number_unsigned() || back->get<std::size_t>() != *position) return refuse();
    decoded.dictForIdKey_[*position] = key.get<std::string>();
    decoded.dictForKeyID_[key.get<std::string>()] = *position;
  }
  // Catches position texts that repeat an entry, such as "0" and "00" both naming "a": two entries
  // pass the loop but leave one key.
  if (decoded.dictForKeyID_.size() != objects.size()) return refuse();
  decoded.arrayForObjects_ = objects.get<std::vector<nlohmann::json>>();
  return decoded;
}

std::string OLHashArray::archivedData() const { return foundation::archivedData(encodeWithCoder()); }

OLHashArray OLHashArray::unarchived(std::string_view bytes) {
  std::optional<nlohmann::json> coded = foundation::unarchivedObject(bytes);
  // Unreadable bytes become null, which is not an object, so they take the same logged refusal as
  // a malformed archive.
  return initWithCoder(coded ? *coded : nlohmann::json());
}

}  // namespace notivo
