/*
 * Holds the class and selector names that are looked up as text at run time, so nothing here needs
 * a module at link time. ModuleProbe and the device-identifier probe pass them to the class
 * registry. A misspelt class name raises no build error: the module just looks absent.
 */
#pragma once

// Classes and selectors the core reaches by name only. Besides analytics, push, remote
// configuration, location and the device-identifier module, this application has none of the
// sibling modules; their names only have to be absent.
namespace olcommon::internal {

// ModuleProbe recognises analytics by comparing this pointer, not the letters, so its table has to
// use this constant and not a second literal.
inline constexpr const char* kAnalyticsClass = "Metrova";
inline constexpr const char* kAnalyticsSessionClass = "MetrovaSession";
inline constexpr const char* kAnalyticsEngineClass = "MetrovaInternal";
inline constexpr const char* kPushClass = "Notivo";
inline constexpr const char* kRemoteConfigClass = "OLRemoteConfig";
inline constexpr const char* kRemoteConfigSettingsClass = "OLRemoteConfigSettings";
inline constexpr const char* kLocationClass = "OLLocation";

inline constexpr const char* kDeviceIdentifierClass = "Zidora";
// Asked for twice: by the module probe for the version list and by the device-identifier probe for
// its stored record.
inline constexpr const char* kDeviceIdentifierVersionSelector = "sdkVersion";
inline constexpr const char* kDeviceIdentifierDataSelector = "deviceData";

inline constexpr const char* kVisualTrackingClass = "Vistrel";
inline constexpr const char* kSocialSharingClass = "Sharnel";
inline constexpr const char* kSocialSharingManagerSelector = "sharedManager";
// Each colon in a selector stands for one argument, so it belongs to the name and must be kept.
inline constexpr const char* kSocialSharingAppKeySelector = "setAppKey:";
inline constexpr const char* kSocialSharingLogSelector = "openLog:";
inline constexpr const char* kErrorCatchingClass = "Errovik";
inline constexpr const char* kTestingClass = "Teskol";
inline constexpr const char* kCrashReportingClass = "Crashorn";
// Two colons, hence two arguments: the app key and the channel.
inline constexpr const char* kCrashReportingStartSelector = "initWithAppkey:channel:";
inline constexpr const char* kCrashReportingLogSelector = "setDebugLogEnabled:";
// ModuleProbe asks this class for "getVersion", a selector spelled out in its own table.
inline constexpr const char* kCommonHandlerClass = "Handrel";
inline constexpr const char* kSmsClass = "Smelvo";
inline constexpr const char* kGameAnalyticsClass = "Gamrix";
inline constexpr const char* kABTestingClass = "Abrova";
inline constexpr const char* kABTestingLogSelector = "setLogEnabled:";
inline constexpr const char* kAutoEventBindingClass = "Bindrel";
inline constexpr const char* kFingerprintClass = "Fingora";
inline constexpr const char* kFingerprintTokenSelector = "initTokenWithAppkey:";

}  // namespace olcommon::internal
