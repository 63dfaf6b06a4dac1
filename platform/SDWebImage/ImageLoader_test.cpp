/*
 * Runs the image loader against a local HTTP server and checks what the views show, what the cache
 * holds and what completions receive. The fixture routes an invented host name to that server,
 * which counts its hits. Answers arrive only while a test runs the queues, so a test can reuse or
 * destroy a view before its image comes.
 */
#include "platform/SDWebImage/ImageLoader.h"

#include <atomic>
#include <memory>
#include <string>

#include <httplib.h>
#include <gtest/gtest.h>

#include "platform/network/NetworkSettings.h"
#include "platform/network/testing/ServerThread.h"
#include "platform/ui/testing/ScreenTest.h"

namespace sdwebimage {
namespace {

class ImageLoaderTest : public ui::testing::ScreenTest {
 protected:
  ImageLoaderTest() {
    // The manager outlives each test, and an image left in its cache would change the hit count.
    ImageManager::shared().clearMemory();
    server.Get(R"(/icon/(\w+)\.png)", [this](const httplib::Request& request, httplib::Response& response) {
      // The body repeats the name from the path, so the bytes in a view tell which address they
      // came from.
      ++hits;
      response.set_content("png-" + request.matches[1].str(), "image/png");
    });
    running = std::make_unique<network::testing::ServerThread>(server);
    EXPECT_TRUE(network::NetworkSettings(*device_).setRoute("images.brenvik.test", running->endpoint()).ok());
  }
  std::string url(const std::string& path) const { return "http://images.brenvik.test" + path; }
  std::string bytesOf(const std::shared_ptr<ui::Image>& image) const {
    return image ? std::string(image->data().begin(), image->data().end()) : "";
  }

  httplib::Server server;
  // Atomic because the handler runs on the server's thread while the test reads it.
  std::atomic<int> hits{0};
  // Declared after `server` and therefore destroyed before it, since it runs on that object.
  std::unique_ptr<network::testing::ServerThread> running;
};

TEST_F(ImageLoaderTest, LoadsOnceThenAnswersFromMemory) {
  auto view = std::make_shared<ui::ImageView>();
  setImage(*view, url("/icon/a.png"));
  runUntilIdle();
  EXPECT_EQ(bytesOf(view->image()), "png-a");
  EXPECT_EQ(view->image()->source(), url("/icon/a.png"));

  auto second = std::make_shared<ui::ImageView>();
  // This text would survive if the completion never ran, which tells that case from an empty
  // error.
  std::string error = "not called";
  setImage(*second, url("/icon/a.png"), nullptr, [&](std::shared_ptr<ui::Image> image, const std::string& e) {
    error = e;
  });
  runUntilIdle();
  EXPECT_EQ(bytesOf(second->image()), "png-a");
  EXPECT_EQ(error, "");
  EXPECT_EQ(hits, 1);
}

TEST_F(ImageLoaderTest, AReusedViewKeepsTheImageOfItsLatestAddress) {
  auto view = std::make_shared<ui::ImageView>();
  setImage(*view, url("/icon/old.png"));
  // Both loads are under way before any answer is handled, so the old image must be dropped in
  // whichever order they finish.
  setImage(*view, url("/icon/new.png"));
  runUntilIdle();
  EXPECT_EQ(bytesOf(view->image()), "png-new");
}

TEST_F(ImageLoaderTest, AFailedLoadLeavesThePlaceholderAndSaysWhy) {
  auto view = std::make_shared<ui::ImageView>();
  auto placeholder = ui::Image::named("placeholder");
  std::string error;
  bool called = false;
  // The server has no handler for this path, so the load fails and the view keeps the very same
  // placeholder object.
  setImage(*view, url("/missing.png"), placeholder, [&](std::shared_ptr<ui::Image> image, const std::string& e) {
    called = true;
    error = e;
    EXPECT_EQ(image, nullptr);
  });
  runUntilIdle();
  EXPECT_TRUE(called);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ImageLoaderTest, AViewGoneBeforeTheAnswerIsLeftAlone) {
  bool called = false;
  {
    // The inner scope destroys the view before the answer is handled. The load still completes,
    // calls back and fills the cache.
    auto view = std::make_shared<ui::ImageView>();
    setImage(*view, url("/icon/b.png"), nullptr, [&](std::shared_ptr<ui::Image>, const std::string&) { called = true; });
  }
  runUntilIdle();
  EXPECT_TRUE(called);
  EXPECT_EQ(bytesOf(ImageManager::shared().cachedImage(url("/icon/b.png"))), "png-b");
}

}  // namespace
}  // namespace sdwebimage
