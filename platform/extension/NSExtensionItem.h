#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/extension/NSItemProvider.h"

namespace extension {

// One item passed between a host and an extension: a dictionary of user info (a JSON object)
// and attachments.
class NSExtensionItem {
 public:
  const std::optional<nlohmann::json>& userInfo() const { return userInfo_; }
  void setUserInfo(std::optional<nlohmann::json> userInfo) { userInfo_ = std::move(userInfo); }

  const std::vector<std::shared_ptr<NSItemProvider>>& attachments() const { return attachments_; }
  void setAttachments(std::vector<std::shared_ptr<NSItemProvider>> attachments) {
    attachments_ = std::move(attachments);
  }

 private:
  std::optional<nlohmann::json> userInfo_;
  std::vector<std::shared_ptr<NSItemProvider>> attachments_;
};

}  // namespace extension
