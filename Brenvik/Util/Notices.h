#pragma once

#include <string>

namespace brenvik {

// A small alert: "提示", the message and "好的", over the top screen. Texts are localised.
void showInfoAlert(const std::string& message);
void showRequiresIOS15Alert();
void showEnableTagBlockingAlert();

// Offers the recommended lists to users in China: accepting turns on "block_Chinese" and rebuilds
// and reloads the region blocker. Shown only when no guide (the activation guide, the tag-blocking
// guide) is on top and the region is "CN"; answering it stores "hasTurnOnRecommendPushed", so that
// an alert a guide came over is offered again at a later launch.
void presentRecommendedSettingsAlert();

}  // namespace brenvik
