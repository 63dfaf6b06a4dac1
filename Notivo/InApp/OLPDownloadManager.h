#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

namespace ui {
class Image;
}

namespace notivo {

// Image states of "imagelist.plist".
inline constexpr const char* kOLPImageStateNotExist = "OLPImageStateNotExist";
inline constexpr const char* kOLPImageStateDownloading = "OLPImageStateDownloading";
inline constexpr const char* kOLPImageStateDownloaded = "OLPImageStateDownloaded";
inline constexpr const char* kOLPImageStateRevoke = "OLPImageStateRevoke";
inline constexpr const char* kOLPImageListName = "imagelist.plist";
// Bodies larger than this are not kept as pictures.
inline constexpr std::size_t kOLPMaxImageBytes = 10 * 1024 * 1024;

// The in-app image cache: "Library/OLPLaunchMessageCache" with one file per image, named by md5
// of the URL that was asked for, and "imagelist.plist" beside them (file name -> image state),
// read and written whole under one lock. Downloads run one at a time on the cache's operation
// queue through the device's network (redirects followed); only a 2xx answer within the size cap
// is kept, and a failed download drops its entry so that the next request fetches it again.
// Entries an earlier process left downloading are dropped when the cache is first used. A list
// that cannot be read starts empty. Any thread. Downloads waiting or running count as work for
// dispatch::Runtime::runUntilIdle, so a test's drain waits for them.
class OLPDownloadManager {
 public:
  OLPDownloadManager() = delete;

  // Starts a download for each URL whose image has no entry yet (recording it downloading); an
  // empty URL is passed over.
  static void startDownloadImageWithUrl(const std::string& url);
  static void startDownloadImageWithUrlArray(const std::vector<std::string>& urls);
  // The end of one download of `url` (the address asked for): a 2xx body within the cap becomes
  // the file and the entry "downloaded"; anything else drops the entry.
  static void didFinishDownloading(const std::string& url, const foundation::Result<network::Response>& answer);

  // The cached image (its source the URL), or nothing when the file is missing.
  static std::shared_ptr<ui::Image> getImageByUrl(const std::string& url);
  static bool isExistByImageUrl(const std::string& url);
  // Removes the entry and the file, per URL.
  static void removeImageWithUrl(const std::string& url);
  static void removeImageWithUrlArray(const std::vector<std::string>& urls);
  // Every listed image that is not one of these URLs loses its entry and its file.
  static void removExpireImageWithUrlArray(const std::vector<std::string>& urls);
  static void setRevokeStateWithAllImage();
  static void setRevokeStateWithImageUrl(const std::string& url);
  static void setUsedStateWithImageUrl(const std::string& url);

  // The state list by file name. Add creates the list; update and remove do nothing without it.
  static void addItemToPlistByKey(const std::string& key, const std::string& state);
  static void updateItemToPlistByKey(const std::string& key, const std::string& state);
  static void removeItemFromPlistByKey(const std::string& key);
  // kOLPImageStateNotExist for an absent name.
  static std::string getItemFromPlistByKey(const std::string& key);

  // The cache directory, created when missing (a plain file in its place is removed first).
  static std::filesystem::path cacheImagePath();
  // Whether `path` is a directory; a file there is removed.
  static bool checkDirectory(const std::filesystem::path& path);
  static bool createBaseDirectoryAtPath(const std::filesystem::path& path);
  // 32 upper-case hex digits of the MD5 of the text's UTF-8 bytes (the empty text included).
  static std::string md5(const std::string& text);
};

}  // namespace notivo
