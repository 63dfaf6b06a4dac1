#pragma once

#include <array>
#include <string_view>

#include "platform/ui/AttributedString.h"

namespace brenvik {

// The cell class that draws a card.
enum class CardCell { beside, rightImage, topImage };
// A card's help button: none in its layout, or shown or hidden.
enum class HelpButton { none, shown, hidden };

// One feature card of the Filter tab. Texts are localisation keys.
struct FilterCard {
  const char* title;
  const char* subtitle;
  const char* buttonTitle;
  const char* image;
  CardCell cell;
  ui::TextAlignment subtitleAlignment;
  HelpButton help;
  double rowHeight;
  std::string_view safetyListKey;  // for the three safety cards
};

// Sections of the cards whose meaning the screen needs.
enum FilterSection : int {
  kExpandWebPageSection = 0,
  kAntiJumpSection = 1,
  kTagGuideSection = 2,
  kLanguagesSection = 3,
  kCustomListsSection = 7,
};

inline constexpr std::array<FilterCard, 8> kFilterCards = {{
    {"自动展开全文", "自动展开全文说明", "启用自动展开全文", "ExpandWebPage", CardCell::beside,
     ui::TextAlignment::right, HelpButton::shown, 220, ""},
    {"拦截网页跳转APP", "拦截网页跳转APP说明", "启用拦截跳转APP", "AntiJumpApp", CardCell::rightImage,
     ui::TextAlignment::left, HelpButton::shown, 220, ""},
    {"启用手动标注拦截", "手动标注拦截说明", "现在启用", "editMode", CardCell::topImage, ui::TextAlignment::center,
     HelpButton::none, 285, ""},
    {"地域拦截规则", "如果你居住在下列国家或地区之一，启用对应的规则可以提升广告拦截性能。", "启用地域规则拦截",
     "world_i18n", CardCell::beside, ui::TextAlignment::right, HelpButton::hidden, 230, ""},
    {"拦截恶意页面", "拦截恶意页面的副标题", "启用恶意页面拦截", "malware", CardCell::rightImage,
     ui::TextAlignment::left, HelpButton::hidden, 260, "block_malware"},
    {"绕过反广告拦截", "绕过反广告拦截的副标题", "启用绕过反广告拦截", "bypassAnti", CardCell::topImage,
     ui::TextAlignment::center, HelpButton::none, 290, "block_antiBlocker"},
    {"拦截挖矿程序", "拦截挖矿程序的副标题", "启用挖矿程序拦截", "miner", CardCell::beside, ui::TextAlignment::right,
     HelpButton::hidden, 240, "block_mining"},
    {"自定义拦截规则", "自定义拦截规则的副标题", "自定义拦截规则", "customList", CardCell::topImage,
     ui::TextAlignment::center, HelpButton::none, 280, ""},
}};

}  // namespace brenvik
