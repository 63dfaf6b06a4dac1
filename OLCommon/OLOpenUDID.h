#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace ui {
class Pasteboard;
}

namespace olcommon {

inline constexpr const char* kOpenUDIDErrorDomain = "org.OpenUDID";
inline constexpr long kOpenUDIDErrorNone = 0;         // retrieved, or served from the process cache
inline constexpr long kOpenUDIDErrorOptedOut = 1;
inline constexpr long kOpenUDIDErrorCompromised = 2;  // the copies disagree with the stored one

// A device identifier that the apps of one device share: 40 hex digits kept in the app's user
// defaults (the local record under "OpenUDID") and mirrored in up to 100 persistent named
// pasteboards "org.OpenUDID.slot.N", one written by each app. An app adopts the identifier most
// slots hold, keeps its own slot across launches (the record names it and holds the app's own id)
// and may opt out, which makes it read forty zeros. Slots holding junk count as free. The answer
// is kept for the process. Any thread.
class OLOpenUDID {
 public:
  OLOpenUDID() = delete;

  static std::string value();
  // Reports through `error` (when given) how the value was found: kOpenUDIDErrorDomain with one of
  // the codes above.
  static std::string valueWithError(foundation::Error* error);
  static void setOptOut(bool optOut);

  // MD5 of a new UUID (32 digits) and a random 32-bit number (8 digits), lower-case hex.
  static std::string _generateFreshOpenUDID();
  // False when a persistent pasteboard cannot be stored.
  static bool _setDict(const nlohmann::json& dict, ui::Pasteboard& pasteboard);
  // The pasteboard's record; an empty object when it has none or holds something else.
  static nlohmann::json _getDictFromPasteboard(const ui::Pasteboard& pasteboard);
};

}  // namespace olcommon
