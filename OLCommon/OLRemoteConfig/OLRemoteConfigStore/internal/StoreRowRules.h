#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "platform/network/URLLoading.h"

// What a row of the remote configuration's store must hold for the store to use it.
namespace olcommon::internal {

// The longest text a column may hold: a reply or an exposure report is never longer than an answer
// the network takes.
inline constexpr std::size_t kLargestStoredText = network::kMaxAnswerBodyBytes;

// Why a row of `table`, as a query of the store read it, cannot be used: a column the store always
// writes is NULL or of another type, a text is not UTF-8 or longer than kLargestStoredText, a JSON
// text is not the object it should be (a failed report not one of the reporter's), or a number is
// out of its range. Nothing when it can be used. Columns the store does not know (a newer build's)
// are not judged.
std::optional<std::string> rowDamage(std::string_view table, const OLRemoteConfigDBRow& row);

}  // namespace olcommon::internal
