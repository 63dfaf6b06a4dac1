/*
 * Tests the picture cache against a loopback HTTPS server, checking both the state entry kept in
 * the image list and the picture that can be read back. The fixture gives each kind of answer its
 * own path and routes the server onto the device. A test starts downloads, calls drain() and only
 * then looks at states, pictures and the number of fetches. Some tests first put unfinished
 * entries, a bad list or a misplaced file on the device and check how the cache recovers.
 */
#include "Notivo/InApp/OLPDownloadManager.h"

#include <atomic>

#include <gtest/gtest.h>

#include "Notivo/InApp/InAppLog.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/ui/Image.h"

namespace notivo {
namespace {

constexpr const char* kPicture = "https://img.ostrel.brenvik.test/pic.png";

// The handlers run on the server's threads while the test body uses the same members, which is why
// the counter and the switch are atomic.
class ImageCacheTest : public olcommon::testing::LibraryTest {
 protected:
  ImageCacheTest() : https_({"*.ostrel.brenvik.test"}) {
    auto& server = https_.server();
    // Counts hits on this path whatever host was asked for, so a fetch that arrives through the
    // redirect raises served_ as well.
    server.Get("/pic.png", [this](const httplib::Request&, httplib::Response& response) {
      ++served_;
      response.set_content("PNG-BYTES", "image/png");
    });
    // The target is another host under the same wildcard, so one server plays both ends while the
    // asked and the final address differ.
    server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("https://cdn.ostrel.brenvik.test/pic.png");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("<html>not found</html>", "text/html");
    });
    server.Get("/flaky", [this](const httplib::Request&, httplib::Response& response) {
      if (failFlaky_) {
        response.status = 503;
        return;
      }
      response.set_content("LATE", "image/png");
    });
    server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      // One byte over the limit is the smallest body that has to be refused.
      response.set_content(std::string(kOLPMaxImageBytes + 1, 'x'), "image/png");
    });
    https_.start();
    https_.serveOnDevice(*device_);
  }

  // List entries are keyed by the md5 of the address, so the plain address is no key into the
  // list.
  static std::string stateOf(const std::string& url) {
    return OLPDownloadManager::getItemFromPlistByKey(OLPDownloadManager::md5(url));
  }
  std::filesystem::path listPath() const { return device_->libraryPath() / "OLPLaunchMessageCache" / kOLPImageListName; }

  network::testing::LoopbackHTTPSServer https_;
  std::atomic<int> served_ = 0;
  std::atomic<bool> failFlaky_ = true;
};

TEST_F(ImageCacheTest, APictureIsFetchedOnceAndFoundByItsAddress) {
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateNotExist);
  // The address is given twice on purpose: served_ must still be 1 at the end, so the duplicate
  // may not cause a second fetch.
  OLPDownloadManager::startDownloadImageWithUrlArray({kPicture, kPicture});
  drain();
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateDownloaded);
  ASSERT_TRUE(OLPDownloadManager::isExistByImageUrl(kPicture));
  const std::shared_ptr<ui::Image> image = OLPDownloadManager::getImageByUrl(kPicture);
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->data().begin(), image->data().end()), "PNG-BYTES");
  EXPECT_EQ(image->source(), kPicture);

  OLPDownloadManager::startDownloadImageWithUrl(kPicture);  // already there: not fetched again
  OLPDownloadManager::startDownloadImageWithUrl("");
  drain();
  EXPECT_EQ(served_, 1);
  EXPECT_EQ(stateOf(""), kOLPImageStateNotExist);
}

TEST_F(ImageCacheTest, ARedirectedPictureIsNamedByTheAddressAskedFor) {
  const std::string moved = "https://img.ostrel.brenvik.test/moved";
  OLPDownloadManager::startDownloadImageWithUrl(moved);
  drain();
  EXPECT_EQ(stateOf(moved), kOLPImageStateDownloaded);
  ASSERT_TRUE(OLPDownloadManager::getImageByUrl(moved));
  // The entry follows the address the caller passed in, so the final address stays unknown
  // although it supplied the bytes.
  EXPECT_FALSE(OLPDownloadManager::isExistByImageUrl("https://cdn.ostrel.brenvik.test/pic.png"));
}

TEST_F(ImageCacheTest, AFailedDownloadKeepsNothingAndIsTriedAgainLater) {
  // Three ways to fail: an error status whose body must not be stored, a body over the size limit,
  // and a host that has no route.
  for (const std::string url : {"https://img.ostrel.brenvik.test/missing", "https://img.ostrel.brenvik.test/huge",
                                "https://unrouted.example/pic.png"}) {
    SCOPED_TRACE(url);
    const std::size_t before = logManager_.linesWithFormat(internal::kCacheFailureLine).size();
    OLPDownloadManager::startDownloadImageWithUrl(url);
    drain();
    const auto failures = logManager_.linesWithFormat(internal::kCacheFailureLine);
    ASSERT_EQ(failures.size(), before + 1) << "one line says which picture failed and why";
    EXPECT_EQ(failures.back().flag, olcommon::kLogFlagError);
    EXPECT_EQ(failures.back().arguments.at(0), "download " + url) << failures.back().arguments;
    EXPECT_EQ(stateOf(url), kOLPImageStateNotExist);
    EXPECT_FALSE(OLPDownloadManager::isExistByImageUrl(url));
    EXPECT_FALSE(OLPDownloadManager::getImageByUrl(url));
  }

  const std::string flaky = "https://img.ostrel.brenvik.test/flaky";
  OLPDownloadManager::startDownloadImageWithUrl(flaky);
  drain();
  EXPECT_EQ(stateOf(flaky), kOLPImageStateNotExist);
  // The same address first gets 503 and then a picture; the failure must leave no entry that would
  // stop the second attempt.
  failFlaky_ = false;
  OLPDownloadManager::startDownloadImageWithUrl(flaky);
  drain();
  EXPECT_EQ(stateOf(flaky), kOLPImageStateDownloaded);
}

TEST_F(ImageCacheTest, DownloadsAnEarlierProcessLeftUnfinishedAreForgotten) {
  OLPDownloadManager::addItemToPlistByKey(OLPDownloadManager::md5(kPicture), kOLPImageStateDownloading);
  OLPDownloadManager::addItemToPlistByKey("KEPT", kOLPImageStateRevoke);
  relaunch();
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateNotExist);
  // The relaunch drops the unfinished entry alone; an entry in the revoked state survives it.
  EXPECT_EQ(OLPDownloadManager::getItemFromPlistByKey("KEPT"), kOLPImageStateRevoke);
  OLPDownloadManager::startDownloadImageWithUrl(kPicture);
  drain();
  EXPECT_EQ(served_, 1);
}

TEST_F(ImageCacheTest, AMalformedListStartsEmpty) {
  ASSERT_TRUE(foundation::createDirectory(listPath().parent_path()));
  ASSERT_TRUE(foundation::writeFile(listPath(), "\xff\x00garbage"));
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateNotExist);
  OLPDownloadManager::startDownloadImageWithUrl(kPicture);
  drain();
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateDownloaded);
}

TEST_F(ImageCacheTest, StatesAndRemovals) {
  // Without a list, updates and removals change nothing.
  OLPDownloadManager::updateItemToPlistByKey("A", kOLPImageStateDownloaded);
  OLPDownloadManager::removeItemFromPlistByKey("A");
  EXPECT_FALSE(foundation::fileExists(listPath()));

  const std::string other = "https://img.ostrel.brenvik.test/moved";
  OLPDownloadManager::startDownloadImageWithUrlArray({kPicture, other});
  drain();
  // Revoking marks both entries, and using a picture again returns that one to downloaded, so the
  // two now differ in state.
  OLPDownloadManager::setRevokeStateWithAllImage();
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateRevoke);
  OLPDownloadManager::setUsedStateWithImageUrl(kPicture);
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateDownloaded);
  EXPECT_EQ(stateOf(other), kOLPImageStateRevoke);

  // The listed picture, in state downloaded, stays; the revoked one that is not listed loses both
  // its entry and its file.
  OLPDownloadManager::removExpireImageWithUrlArray({kPicture});
  EXPECT_EQ(stateOf(other), kOLPImageStateNotExist);
  EXPECT_FALSE(OLPDownloadManager::isExistByImageUrl(other));
  EXPECT_TRUE(OLPDownloadManager::isExistByImageUrl(kPicture));

  OLPDownloadManager::removeImageWithUrl(kPicture);
  EXPECT_EQ(stateOf(kPicture), kOLPImageStateNotExist);
  EXPECT_FALSE(OLPDownloadManager::isExistByImageUrl(kPicture));
}

TEST_F(ImageCacheTest, AFileInPlaceOfTheCacheDirectoryIsReplaced) {
  const std::filesystem::path directory = device_->libraryPath() / "OLPLaunchMessageCache";
  ASSERT_TRUE(foundation::writeFile(directory, "a file"));
  // Asking for the path is enough to swap the file for a directory.
  EXPECT_EQ(OLPDownloadManager::cacheImagePath(), directory);
  EXPECT_TRUE(std::filesystem::is_directory(directory));
}

}  // namespace
}  // namespace notivo
