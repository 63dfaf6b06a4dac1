#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace extension {

// Data an extension hands to its host. Holds the bytes it was created from.
class NSItemProvider {
 public:
  // The provider of a file's contents; nullptr when there is no file or it cannot be read.
  static std::shared_ptr<NSItemProvider> contentsOf(const std::optional<std::filesystem::path>& url);

  explicit NSItemProvider(std::string data) : data_(std::move(data)) {}

  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

}  // namespace extension
