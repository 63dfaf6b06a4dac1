/*
 * Keeps the served event lists in memory, in files and in the configuration cache, and answers
 * whether an event id or page name is filtered. At first use, stored lists are loaded only if
 * their MD5 agrees with both the imprint and the cached version; after that, callbacks bring new
 * lists or withdraw them. Each list lives in two maps under its type's name, one for the text and
 * one for the filter built from it, both guarded by mutex_. A query needs both entries, and the
 * black list is asked before the white one.
 */
#include "OLAnalytics/OLComFilter/OLComFilterManager.h"

#include <cctype>
#include <cerrno>

#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;

// One served list: its imprint key (also its file's name), its version key and its type.
struct ServedList {
  const char* key;
  const char* versionKey;
  std::uint64_t type;
};
// Only the two event types are served, so loading, arrival and withdrawal below never touch the
// page types.
constexpr ServedList kServedLists[] = {
    {"ekv_wl", "ekv_wl_ver", OLComFilterManager::kWhiteListEvent},
    {"ekv_bl", "ekv_bl_ver", OLComFilterManager::kBlackListEvent},
};

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool empty(const std::optional<std::string>& text) { return !text || olcommon::OLUtils::isEmptyString(*text); }

// A list file the manager could not keep in step: the list in memory stays as served.
void logFileFailure(const olcommon::LogFormat& format, const std::string& name, const foundation::Error& error) {
  olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError, format, name,
                       error.localizedDescription);
}

std::shared_ptr<const OLComFilter> makeFilter(std::uint64_t type, const std::string& source) {
  switch (type) {
    case OLComFilterManager::kWhiteListEvent:
      return std::make_shared<const OLComWhiteListEventFilter>(source);
    case OLComFilterManager::kBlackListEvent:
      return std::make_shared<const OLComBlackListEventFilter>(source);
    case OLComFilterManager::kWhiteListPage:
      return std::make_shared<const OLComWhiteListPageFilter>(source);
    case OLComFilterManager::kBlackListPage:
      return std::make_shared<const OLComBlackListPageFilter>(source);
    default:
      // Type 0 and unknown types have no filter; filterWithSourceLocked turns this null into a
      // missing entry.
      return nullptr;
  }
}

}  // namespace

OLComFilterManager::OLComFilterManager(std::filesystem::path directory) : directory_(std::move(directory)) {
  foundation::createDirectory(directory_);
}

std::shared_ptr<OLComFilterManager> OLComFilterManager::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  std::call_once(layer.filterManagerOnce, [&] {
    auto manager = std::make_shared<OLComFilterManager>(olcommon::OLFileUtility::ostrelDirectory() / "filterConfig");
    // Stored lists are loaded before the callbacks are registered, so an old file cannot replace a
    // list that has just arrived. Neither step can move into the constructor: registration calls
    // shared_from_this, which needs a shared_ptr that already owns the manager.
    manager->initFilterConfigAndVerify();
    manager->registerWhiteListAndBlackList();
    layer.filterManager = std::move(manager);
  });
  return layer.filterManager;
}

bool OLComFilterManager::isFiterEventID(std::string_view eventId) {
  return sharedInstance()->isFilterValue(eventId, kEventTypeLevel);
}

bool OLComFilterManager::isFiterPageName(std::string_view pageName) {
  return sharedInstance()->isFilterValue(pageName, kPageTypeLevel);
}

std::string OLComFilterManager::filterStringFromFilterType(std::uint64_t type) {
  switch (type) {
    case kWhiteListEvent: return "WhiteListEvent";
    case kBlackListEvent: return "BlackListEvent";
    case kWhiteListPage: return "WhiteListPage";
    case kBlackListPage: return "BlackListPage";
    default: return "None";
  }
}

// Answers true when the value is empty, is on the black list, or is missing from a white list that
// is in force. With only a white list holding "a", the name "b" gives -1 for black and 1 for
// white, hence true, while "a" gives 0 for white, hence false. With no list in force, every
// non-empty value gives false.
bool OLComFilterManager::isFilterValue(std::string_view value, std::uint64_t level) {
  // A level other than these two has no list: type 0 ("None").
  std::uint64_t whiteType = 0;
  std::uint64_t blackType = 0;
  if (level == kEventTypeLevel) {
    whiteType = kWhiteListEvent;
    blackType = kBlackListEvent;
  } else if (level == kPageTypeLevel) {
    whiteType = kWhiteListPage;
    blackType = kBlackListPage;
  }
  const int black = doIsFilterValue(value, blackType);
  // The black list wins: a name on both lists is answered here without asking the white one.
  if (black == 0 || black == -2) return true;
  return doIsFilterValue(value, whiteType) == 1;
}

// Returns 0 for a member, 1 for a name not on the list, -1 when no list is in force and -2 for an
// empty value. Callers must keep 1 and -1 apart, since only the former says that a list exists.
int OLComFilterManager::doIsFilterValue(std::string_view value, std::uint64_t type) {
  if (value.empty()) return -2;
  const std::string name = filterStringFromFilterType(type);
  std::lock_guard lock(mutex_);
  auto list = filterListDic_.find(name);
  // Text and filter are stored under separate locks, so a query may run between the two steps. A
  // first list whose filter is not there yet counts as no list, and so does an empty text.
  if (list == filterListDic_.end() || list->second.empty() || !filterComFilterDic_.contains(name)) return -1;
  // If the text was replaced but the filter not yet, the filter is rebuilt here, so the answer
  // fits the current text. The result is not null, because a type without a filter keeps no entry
  // and has returned above.
  return filterWithSourceLocked(list->second, type)->isFilterValue(value) ? 0 : 1;
}

void OLComFilterManager::writeFilterListValue(const std::string& value, std::uint64_t type) {
  std::lock_guard lock(mutex_);
  filterListDic_[filterStringFromFilterType(type)] = value;
}

std::string OLComFilterManager::readFilterListValueWithFilterType(std::uint64_t type) {
  std::lock_guard lock(mutex_);
  auto found = filterListDic_.find(filterStringFromFilterType(type));
  return found == filterListDic_.end() ? std::string() : found->second;
}

void OLComFilterManager::removeFilterListValueWithFilterType(std::uint64_t type) {
  std::lock_guard lock(mutex_);
  filterListDic_.erase(filterStringFromFilterType(type));
}

void OLComFilterManager::createOLComFilterWithFilterListValue(const std::string& value, std::uint64_t type) {
  std::lock_guard lock(mutex_);
  filterWithSourceLocked(value, type);
}

// The caller must hold mutex_. Returns the filter for this text, reusing the present one if it was
// built from the same text.
std::shared_ptr<const OLComFilter> OLComFilterManager::filterWithSourceLocked(const std::string& source,
                                                                              std::uint64_t type) {
  const std::string name = filterStringFromFilterType(type);
  std::shared_ptr<const OLComFilter>& filter = filterComFilterDic_[name];
  // A changed text gets a new object and the old one is never altered, so whoever still holds the
  // old pointer can go on reading it without the lock.
  if (!filter || filter->filterSource() != source) filter = makeFilter(type, source);
  if (filter) return filter;
  // The lookup above created an empty slot. It has to go, or doIsFilterValue would take the type
  // for one that has a filter. The reference is dead after this, hence the literal null below.
  filterComFilterDic_.erase(name);
  return nullptr;
}

void OLComFilterManager::removeOLComFilterWithFilterType(std::uint64_t type) {
  std::lock_guard lock(mutex_);
  filterComFilterDic_.erase(filterStringFromFilterType(type));
}

std::shared_ptr<const OLComFilter> OLComFilterManager::getOLComFilterWithFilterType(std::uint64_t type) {
  std::lock_guard lock(mutex_);
  auto found = filterComFilterDic_.find(filterStringFromFilterType(type));
  // The caller shares ownership, so the filter stays valid even if its list is replaced or
  // withdrawn meanwhile.
  return found == filterComFilterDic_.end() ? nullptr : found->second;
}

foundation::Result<void> OLComFilterManager::writeFileName(const std::string& name, const std::string& value) {
  if (name.empty()) return foundation::Error{"OLComFilterErrorDomain", 1, "no list file named"};
  if (!foundation::writeFileAtomically(fileOf(name), value)) return foundation::posixError("write " + fileOf(name).string(), errno);
  return {};
}

std::optional<std::string> OLComFilterManager::readFilterListValueWithFileName(const std::string& name) {
  foundation::Result<std::string> stored = foundation::readStoredFile(fileOf(name));
  if (!stored) {
    // A missing file is the normal state before any list has arrived, so only other read failures
    // are logged.
    if (stored.error().code != ENOENT) {
      logFileFailure("The event list file %@ could not be read: %@", name, stored.error());
    }
    return std::nullopt;
  }
  return stored.value();
}

foundation::Result<void> OLComFilterManager::removeFilterListValueWithFileName(const std::string& name) {
  std::error_code error;
  // Removing a file that does not exist sets no error, so withdrawing a list that was never
  // written still succeeds.
  std::filesystem::remove(fileOf(name), error);
  if (error) return foundation::posixError("remove " + fileOf(name).string(), error.value());
  return {};
}

// Returns 0 when the stored text's MD5 equals both versions, 1 when either differs, -1 when the
// imprint names no version, and -2 when the file or the cached version is missing or empty. The
// imprint is tested first, so -1 wins if everything is missing. Lower case on all sides keeps the
// hex digits' case from mattering.
int OLComFilterManager::verifyFilterValue(const std::optional<std::string>& stored,
                                          const std::optional<std::string>& imprintMD5,
                                          const std::optional<std::string>& cachedMD5) {
  if (empty(imprintMD5)) return -1;
  if (empty(stored) || empty(cachedMD5)) return -2;
  const std::string storedMD5 = lowerCase(olcommon::OLUtils::md5(*stored));
  return lowerCase(*imprintMD5) == storedMD5 && lowerCase(*cachedMD5) == storedMD5 ? 0 : 1;
}

void OLComFilterManager::initFilterConfigAndVerify() {
  for (const ServedList& list : kServedLists) {
    const std::optional<std::string> stored = readFilterListValueWithFileName(list.key);
    const std::optional<std::string> served = olcommon::imprintProperty(list.versionKey);
    switch (verifyFilterValue(stored, served, OLConfigureCache::textWithKey(list.versionKey))) {
      // Only this result guarantees that stored holds a text, which makes it valid to dereference.
      case 0:
        writeFilterListValue(*stored, list.type);
        createOLComFilterWithFilterListValue(*stored, list.type);
        break;
      case -1:
        OLConfigureCache::removeObjectForKey(list.versionKey);
        break;
      // Both -2 and 1 end here: nothing is loaded from the file, and the cached version stays an
      // empty text until listArrived stores a real one.
      default:
        OLConfigureCache::setObject("", list.versionKey);
        break;
    }
  }
}

void OLComFilterManager::registerWhiteListAndBlackList() {
  for (const ServedList& list : kServedLists) {
    // The callback holds the manager weakly, so registering it does not keep the manager alive.
    olcommon::OLEnvelopeBuild::setFilterImprintKey(
        list.key, [weak = weak_from_this()](const std::string& key, const std::string& value,
                                            const std::optional<foundation::Error>& error) {
          std::shared_ptr<OLComFilterManager> manager = weak.lock();
          // On an error or an empty key nothing is touched, and the list in force stays.
          if (manager && !key.empty() && !error) manager->listArrived(key, value);
        });
    olcommon::OLImprintObserverManager::sharedInstance().registerImprintKey(list.versionKey, shared_from_this());
  }
}

// Puts a new list in force in memory first, then saves it for the next start. An empty value
// switches the list off, because doIsFilterValue treats an empty text as no list.
void OLComFilterManager::listArrived(const std::string& key, const std::string& value) {
  for (const ServedList& list : kServedLists) {
    if (key != list.key) continue;
    writeFilterListValue(value, list.type);
    createOLComFilterWithFilterListValue(value, list.type);
    // The file only serves the next start, which verifies it: a failed write loads nothing then.
    if (foundation::Result<void> written = writeFileName(list.key, value); !written) {
      logFileFailure("The event list file %@ could not be written: %@", list.key, written.error());
    }
    if (value.empty()) {
      OLConfigureCache::removeObjectForKey(list.versionKey);
    } else {
      // Caches the MD5 of the very text that was written, which is what verifyFilterValue compares
      // with the file at the next start.
      OLConfigureCache::setObject(lowerCase(olcommon::OLUtils::md5(value)), list.versionKey);
    }
  }
}

void OLComFilterManager::imprintObserveValueForImprintKey(const std::string& key,
                                                          const std::optional<std::string>& newValue,
                                                          const std::optional<std::string>&) {
  // Only a version key that has lost its value matters here; a changed version needs no action,
  // since the list's text comes through listArrived.
  if (newValue) return;
  for (const ServedList& list : kServedLists) {
    if (key != list.versionKey) continue;
    // The file and cache work runs on the global queue instead of the notifying thread. The entry
    // is captured by copy and its pointers refer to string literals, so it outlives this call.
    dispatch::Queue::global()->async([weak = weak_from_this(), list] {
      if (std::shared_ptr<OLComFilterManager> manager = weak.lock()) manager->withdraw(list.type, list.key, list.versionKey);
    });
  }
}

void OLComFilterManager::withdraw(std::uint64_t type, const std::string& fileKey, const std::string& versionKey) {
  // Once the text is gone, queries already answer -1, so the moment before the filter is removed
  // does no harm.
  removeFilterListValueWithFilterType(type);
  removeOLComFilterWithFilterType(type);
  // A file left behind fails the next start's verification.
  if (foundation::Result<void> removed = removeFilterListValueWithFileName(fileKey); !removed) {
    logFileFailure("The event list file %@ could not be removed: %@", fileKey, removed.error());
  }
  // Without a cached version, the next start cannot verify a leftover file as current.
  OLConfigureCache::removeObjectForKey(versionKey);
}

}  // namespace olanalytics
