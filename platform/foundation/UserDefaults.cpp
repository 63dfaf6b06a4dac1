/*
 * Keeps one in-memory dictionary per device and name and mirrors it to a file. Lookups go through
 * a process-wide registry, which loads the file when an instance is first opened. Typed getters
 * take a copy of the stored value and convert it after the lock is released; typed setters funnel
 * into one setter, which checks the text and marks the dictionary unsaved. A save rewrites the
 * whole dictionary, so whichever thread saves next carries along changes held back by a batch. The
 * unsaved flag links failed writes, open batches and later retries.
 */
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

constexpr const char* kStandardName = "standard";
constexpr const char* kExtension = ".defaults";

std::string_view skipLeadingSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  return text;
}

// The leading decimal integer of a text, clamped to the range; 0 when there is none.
std::int64_t leadingInteger(std::string_view text) {
  text = skipLeadingSpace(text);
  // from_chars accepts a minus sign but no plus sign, so "+5" would otherwise give 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits were found but do not fit, so the sign picks the end of the range:
  // "-99999999999999999999" gives the minimum.
  if (error == std::errc::result_out_of_range) {
    return !text.empty() && text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                                : std::numeric_limits<std::int64_t>::max();
  }
  return error == std::errc() ? value : 0;
}

// The leading decimal number of a text; 0 when there is none.
double leadingDouble(std::string_view text) {
  text = skipLeadingSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  // Parsing stops at the first character that does not fit, so "  12abc" gives 12; a number out of
  // range for a double gives 0.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

// "YES", "true" and non-zero numbers are true, as the platform reads texts.
bool textIsTrue(std::string_view text) {
  text = skipLeadingSpace(text);
  if (text.empty()) return false;
  char first = text.front();
  if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
  // With the sign and leading zeros gone, only a digit from 1 to 9 counts: "007" is true, while
  // "0.5" stops at the point and is false.
  if (first == '+' || first == '-') text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  return !text.empty() && text.front() >= '1' && text.front() <= '9';
}

std::int64_t clampToInteger(double number) {
  // NaN compares false with both bounds and would reach the cast, which is undefined for it.
  if (std::isnan(number)) return 0;
  // The literal rounds to 2 to the power 63, the first double past the signed range, so equality
  // has to clamp as well.
  if (number >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (number <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

// The fewest digits that read back as the same double, such as "-3.9" or "1e+300"; at most 24
// characters, so the buffer is large enough.
std::string shortestText(double number) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, end);
}

// Names become part of a path, so a slash could lead out of the directory and a NUL would cut the
// name short in system calls.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Where the defaults of `name` live on `device`, or nothing when they cannot open there.
std::optional<fs::path> fileFor(const device::Device& device, const std::string& name) {
  if (name == kStandardName) return device.preferencesPath() / (name + kExtension);
  if (!isPlainFileName(name)) return std::nullopt;
  if (name.starts_with("group.")) {
    // Only a device with a container for the group can open its defaults, which sit under a
    // separate preferences path.
    if (!device.appGroupContainerPath(name)) return std::nullopt;
    return device.suitePreferencesPath() / (name + kExtension);
  }
  return device.preferencesPath() / (name + kExtension);
}

struct Instance {
  // Weak, so the registry does not keep a device alive. The defaults beside it are held strongly
  // and stay open when callers let go of them.
  std::weak_ptr<device::Device> device;
  std::shared_ptr<UserDefaults> defaults;
};

std::mutex instancesMutex;
std::map<std::pair<const device::Device*, std::string>, Instance> instances;

// The instances with a batch open on this thread, once per open batch.
thread_local std::vector<const UserDefaults*> batchesOfThisThread;

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() { return open(kStandardName); }

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
  if (name == kStandardName) return nullptr;
  return open(name);
}

std::shared_ptr<UserDefaults> UserDefaults::open(const std::string& name) {
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  // Held through the file read, so two threads opening the same name cannot end up with two
  // instances writing one file.
  std::lock_guard lock(instancesMutex);
  // Goes before the lookup: a new device may get the address of a destroyed one and must not find
  // its defaults.
  std::erase_if(instances, [](const auto& entry) { return entry.second.device.expired(); });
  auto key = std::make_pair(device.get(), name);
  auto found = instances.find(key);
  if (found != instances.end()) return found->second.defaults;
  std::optional<fs::path> file = fileFor(*device, name);
  if (!file) return nullptr;
  std::shared_ptr<UserDefaults> defaults(new UserDefaults(*file));
  instances[key] = Instance{device, defaults};
  return defaults;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
  if (!createDirectory(file_.parent_path())) logLine("cannot create the directory of " + file_.string());
  values_ = readDictionaryFileKeepingSoundEntries(file_, "defaults");
}

json UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

// Returns a copy made under the lock, so getters built on this one can convert without holding it.
std::optional<json> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return *found;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0;
  if (value->is_string()) return textIsTrue(value->get_ref<const std::string&>());
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value) return 0;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  // Tested before the signed case because is_number_integer() is also true of unsigned values; one
  // above the signed range gives the maximum instead of turning negative.
  if (value->is_number_unsigned()) {
    return clampToInteger(static_cast<double>(value->get<std::uint64_t>()));
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) return clampToInteger(value->get<double>());
  if (value->is_string()) return leadingInteger(value->get_ref<const std::string&>());
  return 0;
}

float UserDefaults::floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }

double UserDefaults::doubleForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value) return 0;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return leadingDouble(value->get_ref<const std::string&>());
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
  if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  if (value->is_number_float()) return shortestText(value->get<double>());
  return std::nullopt;
}

std::optional<std::string> UserDefaults::dataForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value || !value->is_binary()) return std::nullopt;
  const auto& bytes = value->get_binary();
  return std::string(bytes.begin(), bytes.end());
}

std::optional<json> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<json> UserDefaults::arrayForKey(const std::string& key) const {
  std::optional<json> value = objectForKey(key);
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

void UserDefaults::setObject(const json& value, const std::string& key) {
  if (value.is_null()) {
    removeObjectForKey(key);
    return;
  }
  // A failed parse without exceptions leaves a discarded value; the key then keeps what it had.
  if (value.is_discarded()) return;
  // Checked before mutex_ is taken, since removeObjectForKey() locks it itself and the mutex is
  // not recursive.
  if (!isValidUtf8(key) || !holdsOnlyValidUtf8(value)) {
    logLine("defaults refuse text that is not valid UTF-8 for \"" + repairUtf8(key) + "\"; the key reads as absent");
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  values_[key] = value;
  changed();
}

void UserDefaults::setBool(bool value, const std::string& key) { setObject(value, key); }
void UserDefaults::setInteger(std::int64_t value, const std::string& key) { setObject(value, key); }
// Widening to double is exact, so floatForKey() gets the same float back.
void UserDefaults::setFloat(float value, const std::string& key) { setObject(static_cast<double>(value), key); }
void UserDefaults::setDouble(double value, const std::string& key) { setObject(value, key); }
void UserDefaults::setString(std::string_view value, const std::string& key) { setObject(std::string(value), key); }

// The binary kind keeps arbitrary bytes out of the UTF-8 check, which looks only at texts and
// object keys.
void UserDefaults::setData(std::string_view bytes, const std::string& key) {
  setObject(json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), key);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing an absent key changes nothing and so causes no write.
  if (values_.erase(key) > 0) changed();
}

// False can also mean that changes are waiting for this thread's batch, not just that a write
// failed.
bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (unsaved_ && !batchedOnThisThread()) save();
  return !unsaved_;
}

void UserDefaults::changed() {
  // Set before the batch check, so a held-back change is picked up by the batch's end or by
  // another thread's save.
  unsaved_ = true;
  if (!batchedOnThisThread()) save();
}

void UserDefaults::save() {
  unsaved_ = !writeDictionaryFile(file_, values_);
  if (unsaved_) logLine("cannot write defaults file " + file_.string());
}

bool UserDefaults::batchedOnThisThread() const {
  return std::find(batchesOfThisThread.begin(), batchesOfThisThread.end(), this) != batchesOfThisThread.end();
}

// The raw pointer in the list stays valid because the batch shares ownership of the instance. A
// batch must end on the thread that began it, since only that thread's list has its entry.
UserDefaults::Batch::Batch(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {
  if (defaults_) batchesOfThisThread.push_back(defaults_.get());
}

UserDefaults::Batch::~Batch() {
  if (!defaults_) return;
  auto last = std::find(batchesOfThisThread.rbegin(), batchesOfThisThread.rend(), defaults_.get());
  // erase() needs a forward iterator, and base() points one past the element, hence the step.
  // Removing just one entry leaves those of enclosing batches, so the check below holds the write
  // until the outermost ends.
  batchesOfThisThread.erase(std::next(last).base());
  std::lock_guard lock(defaults_->mutex_);
  if (defaults_->unsaved_ && !defaults_->batchedOnThisThread()) defaults_->save();
}

}  // namespace foundation
