#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Facts about the app and the device it runs on. The screen-related members live in UtilScreen.h.
namespace hollin::Util {

// The app's Library directory in the current device's sandbox.
std::filesystem::path libraryPath();

// From the main bundle's Info.json; empty when the bundle or the key is missing.
std::string appVersion();
std::string appName();

// The device's region code ("CN") and language code ("zh-Hans").
std::string countryCode();
std::string languageCode();

// Whether `appStoreV` is newer than `currentV`. Versions are dot-separated numbers compared piece by
// piece, missing pieces counting as 0; a piece counts by its leading digits (none gives 0). An empty
// `appStoreV` is never newer; any other version is newer than "0.0", the mark of "never installed".
bool compareVersions(std::string_view appStoreV, std::string_view currentV);

// Whether a typed text is an acceptable link: an optional "http://" or "https://", a host name of
// at least two labels (or an IPv4 address), an optional port, and an optional path, query or
// fragment; ASCII only, no spaces.
bool isUrlValid(std::string_view text);

bool isIPad();
double deviceWidth();
double deviceHeight();

}  // namespace hollin::Util
