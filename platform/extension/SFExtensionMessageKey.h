#pragma once

namespace extension {

// The entry of an item's user info that carries a web extension's native message.
inline constexpr const char* SFExtensionMessageKey = "message";

}  // namespace extension
