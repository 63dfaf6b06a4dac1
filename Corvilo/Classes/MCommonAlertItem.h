#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

namespace corvilo {

// The content of one alert card. A discount also gives the card its discount look; a card without
// a header image shows one of the framework's own.
struct MCommonAlertItem {
  std::optional<std::string> discount;
  std::shared_ptr<ui::Image> bgImg;
  std::optional<std::string> title;
  std::optional<std::string> detailText;
  std::optional<std::string> actionButtonTitle;
};

}  // namespace corvilo
