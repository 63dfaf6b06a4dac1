#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace notivo::internal {

// The push component's waiting facts in the settings cache: the last device-token fact, the click
// records (oldest first) and, for the legacy mode, the taken clicks and the click header.
inline constexpr const char* kDeviceTokenCacheKey = "kNotivoUserDefaultKeyForDeviceTokenCacheContent";
inline constexpr const char* kClickCacheKey = "kNotivoUserDefaultKeyForClickCacheContent";
inline constexpr const char* kClickTempCacheKey = "kNotivoUserDefaultKeyForClickTempCacheContent";
inline constexpr const char* kClickHeaderKey = "kNotivoUserDefaultKeyForClickCacheHeader";

inline constexpr const char* kLogsPath = "olpx_push_logs";
inline constexpr const char* kRegisterPath = "olpx_push_register";
inline constexpr const char* kLaunchPath = "olpx_push_launch";
inline constexpr const char* kPushEnvelopeType = "p";

// The array under the key; an empty one for anything else.
nlohmann::json cachedArray(const char* key);
// The dictionary under the key; an empty one for anything else.
nlohmann::json cachedDictionary(const char* key);
void store(const nlohmann::json& value, const char* key);
void forget(const char* key);

// Appends a click record unless one of the same message and action ("%@%@" of both) waits.
void addClickRecord(const nlohmann::json& record);
// Appends a legacy click record unless one of the same message waits.
void addLegacyClickRecord(const nlohmann::json& record);

// The three-field extension header of push envelopes.
nlohmann::json extensionHeader();
// {"p_sdk_v", "push_switch"}.
nlohmann::json legacyHeader();

// Whether a build result's first "push" element is a device-token record (a "device_token" and no
// "msg_id"), or a click record (a "msg_id").
bool isTokenResult(const nlohmann::json& result);
bool isClickResult(const nlohmann::json& result);

// The envelope on `path` through the library's envelope builder; its result.
nlohmann::json buildPushEnvelope(const nlohmann::json& header, nlohmann::json content, const std::string& path);
// The exception code of a build result: 0 when it was built, -1 for an exception without a code.
int exceptionCode(const nlohmann::json& result);

// What becomes of the reports of an envelope that was not built.
enum class UnbuiltReports { wait, dropped, none };
// Logs a build that failed: the envelope's path (or kind), its exception code and what becomes of
// its reports; an error when they are dropped, else a warning.
void logFailedBuild(const std::string& path, int code, UnbuiltReports reports);
// Whether the build failed; a failure is logged as one whose reports wait.
bool failedAndKept(const nlohmann::json& result, const std::string& path);

}  // namespace notivo::internal
