#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace foundation {

// The platform's user defaults: a persisted dictionary of property-list values (Booleans,
// integers, floating-point numbers, texts, data as binary values, arrays and dictionaries).
//
// Every change is written to disk at once and atomically, so a relaunch on the same data root sees
// it. Within the process there is one instance per device and name; it may be used from any thread.
//
// Texts and keys are valid UTF-8: setting a value or key that holds anything else removes the key,
// and a stored entry that holds it reads as absent, each with a line in the log; the other
// entries of the file stay.
class UserDefaults {
 public:
  // While a batch is open on a thread, that thread's changes to the instance are kept in memory
  // (every reader sees them at once) and written together when the thread's outermost batch on
  // the instance ends. Changes made by other threads meanwhile are written as usual, and carry the
  // batch's with them. Batches nest; a failed write at the end is retried by synchronize(). A
  // batch on no instance (nullptr) does nothing.
  //
  //   auto defaults = foundation::UserDefaults::standard();
  //   {
  //     foundation::UserDefaults::Batch batch(defaults);
  //     defaults->setInteger(1, "a");
  //     defaults->setInteger(2, "b");
  //   }  // both written here, in one write
  class Batch {
   public:
    explicit Batch(std::shared_ptr<UserDefaults> defaults);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    const std::shared_ptr<UserDefaults> defaults_;
  };

  // The current device's standard defaults.
  static std::shared_ptr<UserDefaults> standard();
  // A named suite of the current device, or nullptr when it cannot open: an app group the device
  // has no container for, a name that is not a plain file name, or the name "standard".
  static std::shared_ptr<UserDefaults> suite(const std::string& name);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Every key with its value.
  nlohmann::json dictionaryRepresentation() const;
  // The stored value, whatever its kind.
  std::optional<nlohmann::json> objectForKey(const std::string& key) const;
  // Numbers and texts convert as on the platform; a missing or unconvertible value gives
  // false or 0.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  float floatForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  // A text, or a number as its text.
  std::optional<std::string> stringForKey(const std::string& key) const;
  // Only values of exactly that kind.
  std::optional<std::string> dataForKey(const std::string& key) const;
  std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;
  std::optional<nlohmann::json> arrayForKey(const std::string& key) const;

  // A null value removes the key, as storing nil does. Binary values are data.
  void setObject(const nlohmann::json& value, const std::string& key);
  void setBool(bool value, const std::string& key);
  void setInteger(std::int64_t value, const std::string& key);
  void setFloat(float value, const std::string& key);
  void setDouble(double value, const std::string& key);
  void setString(std::string_view value, const std::string& key);
  void setData(std::string_view bytes, const std::string& key);
  void removeObjectForKey(const std::string& key);

  // Writes again if an earlier write failed; inside a batch of the calling thread the write waits
  // for the batch's end. True when the file holds every change.
  bool synchronize();

 private:
  explicit UserDefaults(std::filesystem::path file);
  static std::shared_ptr<UserDefaults> open(const std::string& name);
  void changed();  // requires mutex_
  void save();     // requires mutex_
  bool batchedOnThisThread() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json values_;
  bool unsaved_ = false;
};

}  // namespace foundation
