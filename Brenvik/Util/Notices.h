#pragma once

#include <string>

namespace brenvik {

// A small alert: "提示", the message and "好的", over the top screen. Texts are localised.
void showInfoAlert(const std::string& message);
void showRequiresIOS15Alert();
void showEnableTagBlockingAlert();

// Offers the recommended lists to users in China: accepting turns on "block_Chinese" and rebuilds
// and reloads the region blocker. Shown only when the activation guide is not on top and the
// region is "CN"; showing it stores "hasTurnOnRecommendPushed".
void presentRecommendedSettingsAlert();

}  // namespace brenvik
