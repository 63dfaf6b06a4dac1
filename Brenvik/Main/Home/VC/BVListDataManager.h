#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Brenvik/Util/BVHomeSwitchModel.h"

namespace brenvik {

// One Home tile: the list its switch turns on and off, and what the card shows.
struct HomeTile {
  std::string_view listKey;
  const char* title;  // localisation keys
  const char* subTitle;
  const char* bgImage;  // asset names
  const char* iconImage;
  uint32_t switchTint;  // 0xRRGGBB
  uint32_t switchShadow;
};

// The eight tiles in grid order, one per feature list.
inline constexpr std::array<HomeTile, 8> kHomeTiles = {{
    {"block_ads", "拦截广告", "拦截网站广告和搜索引擎广告", "Block_AD_Bg", "Block_AD_Icon", 0x7230F9, 0x3A21D9},
    {"block_trackers", "拦截跟踪程序", "拦截追踪脚本，保护个人隐私安全", "Block_Track_Bg", "Block_Track_Icon", 0x0088F6,
     0x1F58C9},
    {"block_annoyances", "拦截扰人内容", "拦截Cookie横幅通知等", "Block_Annoying_Bg", "Block_Annoying_Icon", 0xF2946D,
     0xEF6830},
    {"block_comments", "拦截评论框", "拦截网站内的各种评论内容", "Block_Comment_Bg", "Block_Comment_Icon", 0xC94F9C,
     0xDD5399},
    {"block_social", "拦截社交组件", "拦截网站内的社交分享按钮", "Block_Social_Bg", "Block_Social_Icon", 0x3E5EB5,
     0x3E6FC9},
    {"block_adult", "拦截色情网站", "拦截色情网站，保护儿童健康成长", "Block_Adult_Bg", "Block_Adult_Icon", 0x2EB784,
     0x2FBC93},
    {"block_images", "拦截图片", "拦截网站内图片加载，加快载入速度", "Block_Picture_Bg", "Block_Picture_Icon", 0x697AE3,
     0x745DC5},
    {"block_fonts", "拦截字体", "拦截网站内的自定义字体加载", "Block_Font_Bg", "Block_Font_Icon", 0xD192DF, 0xB56DEA},
}};

// Builds the Home tile models once at launch, with their texts in the device's language.
class BVListDataManager {
 public:
  static BVListDataManager& shared();

  BVListDataManager(const BVListDataManager&) = delete;
  BVListDataManager& operator=(const BVListDataManager&) = delete;

  // Replaces the models with those of kHomeTiles. Main thread.
  void buildSwitchModels();
  const std::vector<std::shared_ptr<const BVHomeSwitchModel>>& switchModels() const { return switchModels_; }

 private:
  BVListDataManager() = default;

  std::vector<std::shared_ptr<const BVHomeSwitchModel>> switchModels_;
};

}  // namespace brenvik
