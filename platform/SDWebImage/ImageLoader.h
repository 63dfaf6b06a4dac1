#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace sdwebimage {

// Called on the main queue with the image, or with none and the reason.
using Completion = std::function<void(std::shared_ptr<ui::Image> image, const std::string& error)>;

// Loads images over HTTP(S) and keeps each one in memory by its address, so that a second
// request for the same address is answered without the network.
class ImageManager {
 public:
  static ImageManager& shared();

  void loadImage(const std::string& url, Completion completion);
  std::shared_ptr<ui::Image> cachedImage(const std::string& url) const;
  void clearMemory();

 private:
  ImageManager() = default;
  void store(const std::string& url, const std::shared_ptr<ui::Image>& image);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ui::Image>> cache_;
};

// Shows the placeholder at once, then the image at `url` once loaded, unless the view has been
// given another address meanwhile (a reused cell keeps the image of its latest row).
void setImage(ui::ImageView& view, const std::string& url, std::shared_ptr<ui::Image> placeholder = nullptr,
              Completion completed = nullptr);

}  // namespace sdwebimage
