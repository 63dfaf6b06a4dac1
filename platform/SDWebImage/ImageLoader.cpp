/*
 * Loads images by address, caches them in memory and puts them into image views. Setting a view's
 * image shows the placeholder, notes the address and asks the manager, which answers from its
 * cache or over HTTP and reports on the main queue. Only then is the noted address compared, so a
 * late answer cannot replace a newer request. A mutex guards the cache; the noted addresses have
 * no lock, so views must be set on the main queue.
 */
#include "platform/SDWebImage/ImageLoader.h"

#include <vector>

#include "platform/Hollin/Request.h"
#include "platform/dispatch/Queue.h"

namespace sdwebimage {
namespace {

constexpr double kTimeoutSeconds = 30;

// The address each image view asked for last; entries of views that are gone are dropped.
struct Requested {
  // Expires with the view. The pointer key alone could match a new view created at the same memory
  // address.
  std::weak_ptr<const void> alive;
  std::string url;
};

std::map<const ui::ImageView*, Requested>& requestedAddresses() {
  static std::map<const ui::ImageView*, Requested> requested;
  return requested;
}

void rememberRequest(ui::ImageView& view, const std::string& url) {
  auto& requested = requestedAddresses();
  // Purging on each new request keeps the table from growing with views long gone.
  std::erase_if(requested, [](const auto& entry) { return entry.second.alive.expired(); });
  requested[&view] = {view.lifetime().token(), url};
}

bool isLatestRequest(const ui::ImageView& view, const std::string& url) {
  auto& requested = requestedAddresses();
  auto it = requested.find(&view);
  // Addresses are compared, not requests, so two requests for the same address both count as the
  // latest.
  return it != requested.end() && !it->second.alive.expired() && it->second.url == url;
}

}  // namespace

ImageManager& ImageManager::shared() {
  static ImageManager manager;
  return manager;
}

std::shared_ptr<ui::Image> ImageManager::cachedImage(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(url);
  return it == cache_.end() ? nullptr : it->second;
}

void ImageManager::store(const std::string& url, const std::shared_ptr<ui::Image>& image) {
  std::lock_guard lock(mutex_);
  cache_[url] = image;
}

void ImageManager::clearMemory() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

void ImageManager::loadImage(const std::string& url, Completion completion) {
  if (auto cached = cachedImage(url)) {
    // Even a cached image is delivered through the queue, so the completion never runs inside the
    // caller's own call.
    dispatch::Queue::main()->async([cached, completion] {
      if (completion) completion(cached, "");
    });
    return;
  }
  auto main = dispatch::Queue::main();
  // Capturing `this` relies on the only manager being the static one, which lives as long as the
  // process.
  hollin::request(url, hollin::RequestMethod::get, {}, {}, kTimeoutSeconds,
                  [this, url, completion, main](const std::optional<std::string>& data, bool success,
                                                const std::optional<hollin::HTTPResponse>&,
                                                const std::optional<foundation::Error>& error) {
                    std::shared_ptr<ui::Image> image;
                    if (success && data) image = ui::Image::withData(std::vector<uint8_t>(data->begin(), data->end()), url);
                    // Failures are not cached, so the next request for the address tries the
                    // network again.
                    if (image) store(url, image);
                    // An image gives an empty reason. Otherwise the request's error is used, or
                    // the fixed text when a reply arrived without an error but made no image.
                    std::string reason = image ? "" : error ? error->localizedDescription : "no image data";
                    main->async([image, reason, completion] {
                      if (completion) completion(image, reason);
                    });
                  });
}

void setImage(ui::ImageView& view, const std::string& url, std::shared_ptr<ui::Image> placeholder,
              Completion completed) {
  view.setImage(std::move(placeholder));
  // Must precede the load, whose completion looks this entry up.
  rememberRequest(view, url);
  ui::LiveRef<ui::ImageView> target(&view);
  ImageManager::shared().loadImage(url, [target, url, completed](std::shared_ptr<ui::Image> image,
                                                                 const std::string& error) {
    ui::ImageView* view = target.get();
    // Without an image the placeholder stays. The caller's completion runs below even when the
    // view is gone or has moved on.
    if (view && image && isLatestRequest(*view, url)) view->setImage(image);
    if (completed) completed(image, error);
  });
}

}  // namespace sdwebimage
