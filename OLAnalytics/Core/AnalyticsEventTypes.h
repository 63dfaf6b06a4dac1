#pragma once

#include <cstdint>

// The dispatcher event types that carry analytics work to the engine (MetrovaInternal).
namespace olanalytics {

inline constexpr std::int32_t kTypeSessionStart = 256;          // {"olState": number}
inline constexpr std::int32_t kTypeTerminate = 257;             // the session's duration, ms (std::int64_t)
inline constexpr std::int32_t kTypeEvent = 258;                 // EventRecord
inline constexpr std::int32_t kTypeError = 259;                 // EventRecord (OLANError)
inline constexpr std::int32_t kTypeKeyedEvent = 260;            // EventRecord
inline constexpr std::int32_t kTypeAutoPageEnd = 263;           // page name (std::string)
inline constexpr std::int32_t kTypeEventBegin = 264;            // EventRecord (OLComCountEvent)
inline constexpr std::int32_t kTypeEventEnd = 265;              // EventRecord (OLComCountEvent)
inline constexpr std::int32_t kTypeKeyedEventBegin = 266;       // EventRecord (OLComCountEvent)
inline constexpr std::int32_t kTypeKeyedEventEnd = 267;         // EventRecord (OLComCountEvent)
inline constexpr std::int32_t kTypePageWithDuration = 268;      // [name, duration ms, ts ms] (nlohmann::json)
inline constexpr std::int32_t kTypePageBegin = 269;             // page name (std::string)
inline constexpr std::int32_t kTypePageEnd = 270;               // page name (std::string)
inline constexpr std::int32_t kTypeProfileSignIn = 271;         // {"OLProfileProvider", "OLProfilePUID", "olState"}
inline constexpr std::int32_t kTypeProfileSignOff = 272;        // {"olState": number}
inline constexpr std::int32_t kTypeSessionStartEnvelope = 274;  // {"header", "version"}
inline constexpr std::int32_t kTypeNewLaunch = 275;             // nothing
inline constexpr std::int32_t kTypeDebugEvent = 276;            // {"eventId", "attributes", "header", "pathUrl"}
inline constexpr std::int32_t kTypeAutoPageBegin = 513;         // page name (std::string)
inline constexpr std::int32_t kTypePageActionLog = 514;         // page name (std::string)
inline constexpr std::int32_t kTypeRegisterSuperProperties = 515;   // dictionary (nlohmann::json)
inline constexpr std::int32_t kTypeUnregisterSuperProperty = 516;   // key (std::string)
inline constexpr std::int32_t kTypeClearSuperProperties = 517;      // nothing
inline constexpr std::int32_t kTypeRegisterPreProperties = 518;     // dictionary (nlohmann::json)
inline constexpr std::int32_t kTypeUnregisterPreProperty = 519;     // key (std::string)
inline constexpr std::int32_t kTypeClearPreProperties = 520;        // nothing

}  // namespace olanalytics
