#pragma once

namespace brenvik {

// Which page of the tag-blocking guide a page is.
enum class CurrentStep { first = 0, last = 1 };

}  // namespace brenvik
