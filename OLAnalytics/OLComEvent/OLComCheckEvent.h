#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace olanalytics {

inline constexpr std::size_t kMaxEventIdBytes = 128;
inline constexpr std::size_t kMaxLabelBytes = 256;
inline constexpr std::size_t kMaxAttributeKeyBytes = 128;
inline constexpr std::size_t kMaxAttributeValueBytes = 256;
inline constexpr std::size_t kMaxAttributes = 100;
inline constexpr std::size_t kMaxArrayValues = 10;
inline constexpr const char* kDeepLinkEventId = "_$!deep_link";
inline constexpr const char* kDeepLinkAttributeType = "deepLink";

// The checks of events before they are sent: id, label and attributes. Each refusal logs one keyed
// line with what was refused. Lengths are UTF-8 bytes. Any thread.
class OLComCheckEvent {
 public:
  OLComCheckEvent() = delete;

  // Not empty ("analytics_init_error71"), not the deep-link id ("analytics_init_error17"), at most
  // 128 bytes ("analytics_init_error40").
  static bool validEventID(const nlohmann::json& eventId);
  // At most 100 entries of reserved-free keys of at most 128 bytes, each a text of at most 256
  // bytes, a number, or an array of at most 10 such texts and numbers. The first failure decides.
  // Not a dictionary, or empty: false without a line. `type` "deepLink" allows "_$!link".
  static bool filterAttributes(const nlohmann::json& attributes, const std::string& type);
  // Empty, or at most 256 bytes ("analytics_init_error72").
  static bool validLabel(const std::string& label);
};

}  // namespace olanalytics
