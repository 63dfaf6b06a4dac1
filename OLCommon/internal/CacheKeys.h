#pragma once

// Keys of the settings cache's persistent store that the core reads or writes.
namespace olcommon::internal {

inline constexpr const char* kAppKeyKey = "appkey";
inline constexpr const char* kZeroKey = "olZeroKey";  // "YES" once activated
inline constexpr const char* kActivatedValue = "YES";
inline constexpr const char* kZidDataKey = "olZidData";
inline constexpr const char* kWifiValueKey = "OLWValue";
inline constexpr const char* kOpenUDIDStringKey = "olOidStr";
inline constexpr const char* kDeviceTokenKey = "kNotivoUserDefaultKeyForDeviceToken";
inline constexpr const char* kLastPostIntervalKey = "lastPostInterval";
inline constexpr const char* kVersionRecordKey = "pellorDevice";
inline constexpr const char* kUpdateVersionsKey = "olaupdateVersion";

}  // namespace olcommon::internal
