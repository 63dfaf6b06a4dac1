#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mmkv/internal/RecordLog.h"

namespace mmkv {

// A small persisted key-value store. Every change is appended to its file before the call returns,
// so a new store object on the same directory sees it; a change cut short by a crash is dropped
// when the file is next read, and every change before it is kept. Once the file has grown to about
// twice the size of the current values, it is replaced atomically by a file holding only them.
// Within the process there is one store per identifier and directory while anyone holds it; it
// may be used from any thread.
class MMKV {
 public:
  // The store `mmapID` in `rootDir` (created when missing), or nullptr when it cannot be created
  // there or the identifier is not a plain file name.
  static std::shared_ptr<MMKV> mmkvWithID(const std::string& mmapID, const std::filesystem::path& rootDir);

  MMKV(const MMKV&) = delete;
  MMKV& operator=(const MMKV&) = delete;
  ~MMKV();

  // A value of another kind than asked for reads as missing, and so does a stored text that is not
  // valid UTF-8 (after a line in the log when the store is read).
  bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
  float getFloatForKey(const std::string& key, float defaultValue = 0) const;
  std::optional<std::string> getStringForKey(const std::string& key) const;
  std::optional<std::string> getDataForKey(const std::string& key) const;

  // Each returns false when the change could not be written to disk; it holds in memory anyway.
  // Text that is not valid UTF-8 is refused with a log line: the key is removed, and false returned.
  bool setBool(bool value, const std::string& key);
  bool setFloat(float value, const std::string& key);
  bool setString(std::string_view value, const std::string& key);
  bool setData(std::string_view bytes, const std::string& key);

  // An archivable record: `T` provides `toArchive()` giving its bytes and a static
  // `fromArchive(bytes)` that rebuilds it (as std::optional<T> or a pointer), refusing bytes that
  // are not a T. A missing key gives the empty result.
  template <typename T>
  bool setObject(const T& object, const std::string& key) {
    return setData(object.toArchive(), key);
  }
  template <typename T>
  auto getObjectOfClass(const std::string& key) const -> decltype(T::fromArchive(std::string_view())) {
    std::optional<std::string> bytes = getDataForKey(key);
    if (!bytes) return {};
    return T::fromArchive(*bytes);
  }

  bool containsKey(const std::string& key) const;
  void removeValueForKey(const std::string& key);

 private:
  explicit MMKV(std::filesystem::path file);
  void load();  // from the constructor, before the store is shared
  // Drops each text that is not valid UTF-8, with a log line; whether there was any.
  bool leaveOutDamagedText();
  std::optional<std::string> bytesOfKind(const std::string& key, internal::ValueKind kind) const;
  bool store(internal::ValueKind kind, std::string bytes, const std::string& key);

  // Each requires mutex_.
  void apply(std::string_view key, internal::Value value);
  bool persist(std::string_view record);
  bool append(std::string_view record);
  bool rewrite();
  void closeLog();

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, internal::Value, std::less<>> values_;
  // Open for appending while the file's records replay to exactly `values_`; otherwise the next
  // change rewrites the whole file.
  int log_ = -1;
  size_t fileBytes_ = 0;
  size_t liveBytes_ = internal::kLogHeader.size();  // the size of a file holding just `values_`
};

}  // namespace mmkv
