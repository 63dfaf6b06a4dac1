#pragma once

namespace brenvik {

// The application's bundle identifier; extensions are addressed by it plus "." and their name.
inline constexpr const char* kBundleIdentifier = "com.Mirrowan.Brenvik";

const char* appVersion();

}  // namespace brenvik
