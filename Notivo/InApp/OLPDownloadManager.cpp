/*
 * Keeps downloaded pictures on disk and tracks each one's state in a list file that is read afresh
 * for every operation. Changes to the list go through changeImageList, which locks, reads, applies
 * a callback and writes back only if the callback reports a change. A download is recorded in the
 * list first, then queued, and didFinishDownloading settles the entry from the queue. The lock is
 * not held during a network request or while a downloaded picture is written.
 */
#include "Notivo/InApp/OLPDownloadManager.h"

#include <mutex>
#include <set>

#include "Notivo/InApp/InAppLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/network/URLLoading.h"
#include "platform/ui/Image.h"

namespace notivo {
namespace {

constexpr double kImageDownloadTimeout = 60;

// The cache's per-process state, in the library context.
struct ImageCache {
  // Guards the list file as well as the flag below: each read-change-write runs entirely under it,
  // so two changes cannot overwrite each other.
  std::mutex mutex;
  bool listChecked = false;  // guarded by mutex: entries of earlier processes left downloading are gone
  std::once_flag queueOnce;
  std::unique_ptr<dispatch::OperationQueue> queue;
};

ImageCache& imageCache() { return olcommon::LibraryContext::current().slot<ImageCache>(); }

// Asking for the path also creates the cache directory when it is missing, so a first write has
// somewhere to go.
std::filesystem::path imageListPath() { return OLPDownloadManager::cacheImagePath() / kOLPImageListName; }

// Requires the cache's mutex. A failed write is only logged, and since no copy stays in memory,
// the next read sees the list as it was before the change.
void writeImageListLocked(const nlohmann::json& list) {
  if (!foundation::writeDictionaryFile(imageListPath(), list)) {
    internal::logCacheFailure(std::string("write ") + kOLPImageListName, "the file could not be written");
  }
}

// The state list, or nothing when its file is missing. A first read in this process drops the
// entries an earlier one left downloading: nothing will finish them. Requires cache.mutex.
std::optional<nlohmann::json> readImageListLocked(ImageCache& cache) {
  const std::filesystem::path path = imageListPath();
  if (!foundation::fileExists(path)) return std::nullopt;
  nlohmann::json list = foundation::readDictionaryFile(path, "image list");
  // Anything but an object is replaced by an empty one, because the callers look up, add and erase
  // by key.
  if (!list.is_object()) list = nlohmann::json::object();
  if (!cache.listChecked) {
    // Set even when nothing is dropped: from here on, a downloading entry belongs to this process
    // and must survive later reads.
    cache.listChecked = true;
    bool dropped = false;
    for (auto entry = list.begin(); entry != list.end();) {
      if (*entry == kOLPImageStateDownloading) {
        entry = list.erase(entry);
        dropped = true;
      } else {
        ++entry;
      }
    }
    // Written at once, since the caller may only be reading or may report no change of its own.
    if (dropped) writeImageListLocked(list);
  }
  return list;
}

// Changes the list under the lock and writes it back when `change` says so. `create` makes a
// missing list; otherwise nothing happens without one.
template <typename Change>
void changeImageList(bool create, Change change) {
  ImageCache& cache = imageCache();
  std::lock_guard lock(cache.mutex);
  std::optional<nlohmann::json> list = readImageListLocked(cache);
  if (!list) {
    if (!create) return;
    // A list made here has no entries from earlier processes. Without this, the next read would
    // drop the downloading entries about to be recorded, and the same image could be requested
    // twice.
    cache.listChecked = true;
    list = nlohmann::json::object();
  }
  if (change(*list)) writeImageListLocked(*list);
}

// The size limit is inclusive: a body of exactly 10485760 bytes passes, one byte more does not.
bool isSuccess(const foundation::Result<network::Response>& answer) {
  return answer && answer.value().statusCode >= 200 && answer.value().statusCode < 300 &&
         answer.value().body.size() <= kOLPMaxImageBytes;
}

}  // namespace

void OLPDownloadManager::startDownloadImageWithUrl(const std::string& url) { startDownloadImageWithUrlArray({url}); }

void OLPDownloadManager::startDownloadImageWithUrlArray(const std::vector<std::string>& urls) {
  std::vector<std::string> wanted;
  // Checking and recording happen under one lock, so a URL repeated in the array or requested by
  // another thread is queued once. An entry in any state, revoked included, prevents a new
  // download. If nothing is wanted, the list is not written, nor created.
  changeImageList(true, [&](nlohmann::json& list) {
    for (const std::string& url : urls) {
      const std::string name = md5(url);
      if (url.empty() || list.contains(name)) continue;
      list[name] = kOLPImageStateDownloading;
      wanted.push_back(url);
    }
    return !wanted.empty();
  });
  if (wanted.empty()) return;
  ImageCache& cache = imageCache();
  // The queue is made at the first real download, and call_once keeps racing callers from making
  // two.
  std::call_once(cache.queueOnce, [&] { cache.queue = std::make_unique<dispatch::OperationQueue>(1); });
  for (const std::string& url : wanted) {
    // The URL is captured by copy because the operation can run after this function has returned.
    cache.queue->addOperation([url] {
      network::Request request;
      request.url = url;
      request.timeout = kImageDownloadTimeout;
      didFinishDownloading(url, network::send(request));
    });
  }
}

void OLPDownloadManager::didFinishDownloading(const std::string& url, const foundation::Result<network::Response>& answer) {
  const std::string name = md5(url);
  bool kept = false;
  if (!answer) {
    internal::logCacheFailure("download " + url, internal::failureText(answer.error()));
  } else if (!isSuccess(answer)) {
    // An oversized body also ends here, so the line can show a 2xx status; the byte count then
    // gives the reason.
    internal::logCacheFailure("download " + url, "HTTP " + std::to_string(answer.value().statusCode) + ", " +
                                                     std::to_string(answer.value().body.size()) + " bytes");
  } else {
    // The file is written before the entry becomes downloaded, so the list does not announce a
    // picture that could not be saved.
    kept = foundation::writeFileAtomically(cacheImagePath() / name, answer.value().body);
    if (!kept) internal::logCacheFailure("keep " + url, "the file could not be written");
  }
  // Only a kept image may create a missing list; after a failure there would be nothing in it to
  // erase.
  changeImageList(kept, [&](nlohmann::json& list) {
    if (kept) {
      list[name] = kOLPImageStateDownloaded;
      return true;
    }
    return list.erase(name) > 0;
  });
}

// The state list is not consulted, so a revoked image is still returned as long as its file can be
// read.
std::shared_ptr<ui::Image> OLPDownloadManager::getImageByUrl(const std::string& url) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(cacheImagePath() / md5(url));
  if (!bytes) return nullptr;
  return ui::Image::withData(std::vector<uint8_t>(bytes.value().begin(), bytes.value().end()), url);
}

bool OLPDownloadManager::isExistByImageUrl(const std::string& url) {
  return foundation::fileExists(cacheImagePath() / md5(url));
}

void OLPDownloadManager::removeImageWithUrl(const std::string& url) { removeImageWithUrlArray({url}); }

void OLPDownloadManager::removeImageWithUrlArray(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    removeItemFromPlistByKey(md5(url));
    internal::removeCachedItem(cacheImagePath() / md5(url));
  }
}

// Works from the list, so a file without an entry is left alone. An empty array removes every
// listed image.
void OLPDownloadManager::removExpireImageWithUrlArray(const std::vector<std::string>& urls) {
  std::set<std::string> inUse;
  for (const std::string& url : urls) inUse.insert(md5(url));
  changeImageList(false, [&](nlohmann::json& list) {
    bool changed = false;
    for (auto entry = list.begin(); entry != list.end();) {
      if (inUse.contains(entry.key())) {
        ++entry;
        continue;
      }
      // The key is used before erase, which invalidates the iterator and returns the next one.
      internal::removeCachedItem(cacheImagePath() / entry.key());
      entry = list.erase(entry);
      changed = true;
    }
    return changed;
  });
}

void OLPDownloadManager::setRevokeStateWithAllImage() {
  changeImageList(false, [](nlohmann::json& list) {
    for (auto& state : list) state = kOLPImageStateRevoke;
    return !list.empty();
  });
}

void OLPDownloadManager::setRevokeStateWithImageUrl(const std::string& url) {
  updateItemToPlistByKey(md5(url), kOLPImageStateRevoke);
}

// There is no separate used state: a revoked image simply returns to downloaded.
void OLPDownloadManager::setUsedStateWithImageUrl(const std::string& url) {
  updateItemToPlistByKey(md5(url), kOLPImageStateDownloaded);
}

void OLPDownloadManager::addItemToPlistByKey(const std::string& key, const std::string& state) {
  changeImageList(true, [&](nlohmann::json& list) {
    list[key] = state;
    return true;
  });
}

void OLPDownloadManager::updateItemToPlistByKey(const std::string& key, const std::string& state) {
  changeImageList(false, [&](nlohmann::json& list) {
    list[key] = state;
    return true;
  });
}

void OLPDownloadManager::removeItemFromPlistByKey(const std::string& key) {
  changeImageList(false, [&](nlohmann::json& list) { return list.erase(key) > 0; });
}

// Locks for itself because it returns a value, yet a first read may still rewrite the list to drop
// stale entries. A missing list, an absent key and a value that is not text all give the same
// answer.
std::string OLPDownloadManager::getItemFromPlistByKey(const std::string& key) {
  ImageCache& cache = imageCache();
  std::lock_guard lock(cache.mutex);
  const std::optional<nlohmann::json> list = readImageListLocked(cache);
  if (!list) return kOLPImageStateNotExist;
  auto found = list->find(key);
  return found != list->end() && found->is_string() ? found->get<std::string>() : kOLPImageStateNotExist;
}

// Runs its check on every call. If the directory cannot be made, the path is returned all the
// same, and the file operation that uses it meets the failure.
std::filesystem::path OLPDownloadManager::cacheImagePath() {
  const std::filesystem::path path = olcommon::LibraryContext::current().device().libraryPath() / "OLPLaunchMessageCache";
  if (!checkDirectory(path) && !createBaseDirectoryAtPath(path)) {
    internal::logCacheFailure("make " + path.filename().string(), "the directory could not be made");
  }
  return path;
}

bool OLPDownloadManager::checkDirectory(const std::filesystem::path& path) {
  std::error_code error;
  // Links are not followed, so a link to a directory does not count as one and is removed like a
  // plain file. The error code keeps a missing path from throwing.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (std::filesystem::is_directory(status)) return true;
  if (std::filesystem::exists(status)) internal::removeCachedItem(path);
  return false;
}

bool OLPDownloadManager::createBaseDirectoryAtPath(const std::filesystem::path& path) {
  return foundation::createDirectory(path);
}

// An empty name would make the file path point at the cache directory itself, which
// removeImageWithUrl would then try to remove.
std::string OLPDownloadManager::md5(const std::string& text) {
  // The digest of no bytes, which OLUtils leaves empty.
  return text.empty() ? "D41D8CD98F00B204E9800998ECF8427E" : olcommon::OLUtils::md5(text);
}

}  // namespace notivo
