#pragma once

// Keys of the settings cache's persistent store that the core reads or writes.
namespace olcommon::internal {

inline constexpr const char* kAppKeyKey = "appkey";
inline constexpr const char* kZeroKey = "olZeroKey";  // "YES" once activated
inline constexpr const char* kActivatedValue = "YES";
inline constexpr const char* kZidDataKey = "olZidData";
inline constexpr const char* kWifiValueKey = "OLWValue";          // keyed archive of Wi-Fi records
inline constexpr const char* kLastLocationKey = "amaploc";        // the last location fix
inline constexpr const char* kOpenUDIDStringKey = "olOidStr";
inline constexpr const char* kDeviceTokenKey = "kNotivoUserDefaultKeyForDeviceToken";
inline constexpr const char* kLastPostIntervalKey = "lastPostInterval";
inline constexpr const char* kVersionRecordKey = "pellorDevice";
inline constexpr const char* kUpdateVersionsKey = "olaupdateVersion";

// The envelope layer's.
inline constexpr const char* kImprintKey = "olImprint";        // OLTImprint, binary encoding
inline constexpr const char* kIdTrackingKey = "olIDTracking";  // OLTIdTracking, binary encoding
inline constexpr const char* kSignatureKey = "olSignature";    // the 32 signature bytes
inline constexpr const char* kDefconKey = "olDefcon";          // "0" to "3"
inline constexpr const char* kSerialNumKey = "olSerialNum";
inline constexpr const char* kSuccessfulRequestsKey = "olSuccessfulRequests";
inline constexpr const char* kFailedRequestsKey = "olFailedRequests";
inline constexpr const char* kLastRequestSpentKey = "olLastRequestSpentMS";
inline constexpr const char* kExperimentGroupInfoKey = "olExperimentGroupInfo";
inline constexpr const char* kExperimentRPTKey = "olExperimentRPT";
inline constexpr const char* kExperimentDOMKey = "olExperimentDOM";
inline constexpr const char* kReportIntervalChangeKey = "report_interval_change";
inline constexpr const char* kUopMacKey = "ol_uop_mac";

}  // namespace olcommon::internal
