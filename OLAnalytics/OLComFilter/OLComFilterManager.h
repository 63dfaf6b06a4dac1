#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OLAnalytics/OLComFilter/OLComFilter.h"
#include "OLCommon/package/OLImprintObserverManager.h"
#include "platform/foundation/Error.h"

namespace olanalytics {

// The server's event lists: a white list under the imprint key "ekv_wl" and a black list under
// "ekv_bl", each with the MD5 of its text under "ekv_wl_ver" / "ekv_bl_ver". It keeps the lists in
// force in memory and in the files "ekv_wl" and "ekv_bl" of its directory, with their lower-case
// MD5 in the settings cache, and answers whether an event id is filtered out: an empty id, an id
// on the black list, or an id missing from a white list in force. With no lists nothing is
// filtered. At start a stored list is loaded only when its MD5 matches both the served and the
// cached one; otherwise the cached one is blanked.
//
// Lists arrive through the core's filter handlers (on the thread applying the server's answer)
// and are withdrawn, when an imprint unsets the version key, on the global queue. One lock guards
// the lists and the table of filter objects, queries included; a filter object is never changed
// once made. Any thread.
class OLComFilterManager final : public olcommon::OLImprintObserver,
                                 public std::enable_shared_from_this<OLComFilterManager> {
 public:
  enum FilterType : std::uint64_t {
    kWhiteListEvent = 1,
    kBlackListEvent = 2,
    kWhiteListPage = 4,
    kBlackListPage = 8,
  };
  static constexpr std::uint64_t kEventTypeLevel = kWhiteListEvent | kBlackListEvent;
  static constexpr std::uint64_t kPageTypeLevel = kWhiteListPage | kBlackListPage;

  // Lists kept in `directory`, made when missing; nothing loaded yet.
  explicit OLComFilterManager(std::filesystem::path directory);

  // Made once per library on "filterConfig" of the library's directory: the stored lists
  // verified, then the handlers and observers registered.
  static std::shared_ptr<OLComFilterManager> sharedInstance();
  static bool isFiterEventID(std::string_view eventId);
  // No list ever feeds the page filters: false for every non-empty name.
  static bool isFiterPageName(std::string_view pageName);
  // "WhiteListEvent", "BlackListEvent", "WhiteListPage", "BlackListPage"; "None" for another type.
  static std::string filterStringFromFilterType(std::uint64_t type);

  // By the results of the level's white and black types (doIsFilterValue).
  bool isFilterValue(std::string_view value, std::uint64_t level);
  // -2 for an empty name, -1 without a list or filter of the type, 0 when the name is on the
  // list, 1 when not.
  int doIsFilterValue(std::string_view value, std::uint64_t type);

  // The list texts in force, under the lock. A type without one reads "".
  void writeFilterListValue(const std::string& value, std::uint64_t type);
  std::string readFilterListValueWithFilterType(std::uint64_t type);
  void removeFilterListValueWithFilterType(std::uint64_t type);
  // Gives the type a filter object for the text: the one it holds when that has the text, else a
  // new one in its place. An object once made never changes, so one answered stays as it was.
  void createOLComFilterWithFilterListValue(const std::string& value, std::uint64_t type);
  void removeOLComFilterWithFilterType(std::uint64_t type);
  // The type's filter object; null without one. It may be read on any thread.
  std::shared_ptr<const OLComFilter> getOLComFilterWithFilterType(std::uint64_t type);

  // The list files, written atomically.
  [[nodiscard]] foundation::Result<void> writeFileName(const std::string& name, const std::string& value);
  std::optional<std::string> readFilterListValueWithFileName(const std::string& name);
  // Success too when there was no file.
  [[nodiscard]] foundation::Result<void> removeFilterListValueWithFileName(const std::string& name);

  // -1 without a served MD5; -2 without a stored text or a cached MD5; 0 when both MD5s are the
  // stored text's (any case); 1 otherwise.
  static int verifyFilterValue(const std::optional<std::string>& stored, const std::optional<std::string>& imprintMD5,
                               const std::optional<std::string>& cachedMD5);
  void initFilterConfigAndVerify();
  void registerWhiteListAndBlackList();
  // A version key unset by the imprint withdraws its list, on the global queue.
  void imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                        const std::optional<std::string>& oldValue) override;

 private:
  // A list served under `key` ("ekv_wl" or "ekv_bl").
  void listArrived(const std::string& key, const std::string& value);
  void withdraw(std::uint64_t type, const std::string& fileKey, const std::string& versionKey);
  // createOLComFilterWithFilterListValue's object; null for a type without a filter class.
  // Requires mutex_.
  std::shared_ptr<const OLComFilter> filterWithSourceLocked(const std::string& source, std::uint64_t type);
  std::filesystem::path fileOf(const std::string& name) const { return directory_ / name; }

  const std::filesystem::path directory_;
  std::mutex mutex_;
  std::map<std::string, std::string> filterListDic_;                         // guarded by mutex_
  std::map<std::string, std::shared_ptr<const OLComFilter>> filterComFilterDic_;  // guarded by mutex_
};

}  // namespace olanalytics
