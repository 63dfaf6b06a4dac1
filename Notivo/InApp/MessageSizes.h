#pragma once

#include <cstddef>

// How long the message service's answers, and the messages the store keeps from them, may be.
namespace notivo {

// The longest answer of the message service that is taken; a message with its pictures' addresses
// takes a few kilobytes.
inline constexpr std::size_t kLongestMessageReply = 256 * 1024;

// The longest content a message row holds: such an answer as the displays keep it, pretty-printed,
// which its indentation can make a few times longer. A longer one is not kept, and one found in
// the store is damage.
inline constexpr std::size_t kLongestMessageContent = 4 * kLongestMessageReply;

}  // namespace notivo
