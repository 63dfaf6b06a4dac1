/*
 * Shows cards on request instead of on a schedule. The permission methods differ only in image and
 * text keys and go through showPermissionAlert(), which looks up the localized texts and hands
 * over to showCustomAlert(). That one method holds the check for a card already on top, so a
 * refused request is dropped, not queued.
 */
#include "Corvilo/Classes/MAlert.h"

#include "Corvilo/Classes/MBunblde.h"
#include "Corvilo/Classes/MCommonAlert.h"
#include "Corvilo/Classes/internal/TopCard.h"
#include "platform/foundation/URLText.h"
#include "platform/Hollin/Localization.h"
#include "platform/ui/Application.h"

namespace corvilo {

void MAlert::showCustomAlert(std::optional<std::string> discountStr, std::shared_ptr<ui::Image> bgImage,
                             const std::string& title, const std::string& detail, const std::string& buttonTitle,
                             std::function<void()> action) {
  if (internal::isFrameworkCardOnTop()) return;
  auto card = std::make_shared<MCommonAlert>(
      MCommonAlertItem{std::move(discountStr), std::move(bgImage), title, detail, buttonTitle});
  card->setActionButtonDidTapped([action = std::move(action)] {
    // Callers may pass no action, and calling an empty std::function would throw.
    if (action) action();
  });
  internal::presentOnTop(card);
}

// The image and texts are loaded before showCustomAlert() can refuse the card, so a refused call
// costs the lookups but changes nothing on screen.
void MAlert::showPermissionAlert(const char* imageName, const char* titleKey, const char* detailKey) {
  std::shared_ptr<ui::Image> image = ui::Image::named(imageName, *MBunblde::images_bundle());
  std::shared_ptr<const foundation::Bundle> texts = MBunblde::i18n_bundle();
  showCustomAlert(std::nullopt, std::move(image), hollin::__(titleKey, *texts), hollin::__(detailKey, *texts),
                  hollin::__("去设置", *texts), [] {
                    std::string settings = ui::UIApplicationOpenSettingsURLString;
                    if (foundation::isURLText(settings)) ui::Application::shared().openURL(settings);
                  });
}

void MAlert::showEnablePushAlert() { showPermissionAlert("Alert_Notification", "系统通知标题", "系统通知内容"); }

void MAlert::showEnableAlbumAlert() { showPermissionAlert("Alert_AlbumCamera", "启用相册访问权限", "相册访问权限的描述"); }

void MAlert::showEnableCameraAlert() { showPermissionAlert("Alert_AlbumCamera", "启用相机访问权限", "相机访问权限的描述"); }

// Here the Chinese sentences themselves are the lookup keys, so editing them also means editing
// the matching entries in the string tables.
void MAlert::showEnableATTAlert() {
  showPermissionAlert("Alert_ATT", "尚未允许“跟踪”权限",
                      "为了向您提供更优质、喜欢的服务，我们想访问您的相关权限，需要您的同意。");
}

void MAlert::showEnableMicAlert() { showPermissionAlert("Alert_AlbumCamera", "启用麦克风访问", "麦克风访问权限的描述"); }

}  // namespace corvilo
