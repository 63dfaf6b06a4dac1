#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace foundation {

// A bundle is a directory: the installed "Brenvik.app", a plug-in's ".appex" or a resource bundle
// inside "Frameworks". Its resources sit in "Resources/" when the bundle has that directory and at
// its top otherwise; "Info.json" at its top describes it.
//
// Localised texts come from "<resources>/<language>.lproj/<table>.json", a JSON object of key to
// text. A key is looked up in the device's language, then in "zh-Hans"; a key found in neither
// gives the key itself.
class Bundle {
 public:
  // The running application's bundle. Throws std::logic_error until setMain() is called. A bundle
  // replaced by setMain() stays alive, so a reference taken earlier remains valid.
  static const Bundle& main();
  static void setMain(const std::filesystem::path& path);
  // The bundle at `path`, or nullptr when it is not a directory.
  static std::shared_ptr<Bundle> bundleWithPath(const std::filesystem::path& path);

  const std::filesystem::path& bundlePath() const { return path_; }
  const std::filesystem::path& resourcePath() const { return resourcePath_; }

  // "<resources>/<name>.<extension>" (no dot when the extension is empty) when that file exists.
  // Names that climb out of the bundle find nothing.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view extension) const;

  std::string localizedString(const std::string& key, const std::string& table = "Localizable") const;

  // A value of Info.json, or null.
  nlohmann::json objectForInfoDictionaryKey(const std::string& key) const;
  std::optional<std::string> bundleIdentifier() const;

 private:
  explicit Bundle(std::filesystem::path path);
  // The text of `key` in one language's table, loading the table on first use.
  std::optional<std::string> lookUp(const std::string& language, const std::string& table,
                                    const std::string& key) const;

  const std::filesystem::path path_;
  const std::filesystem::path resourcePath_;
  const nlohmann::json info_;
  mutable std::mutex tablesMutex_;
  mutable std::map<std::pair<std::string, std::string>, nlohmann::json> tables_;
};

}  // namespace foundation
