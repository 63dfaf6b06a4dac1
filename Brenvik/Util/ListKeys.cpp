/*
 * Builds the names derived from a list key; the count key extends the file name, not the bare key.
 */
#include "Brenvik/Util/ListKeys.h"

namespace brenvik {

std::string listFileName(std::string_view key) { return std::string(key) + ".json"; }

std::string ruleCountKey(std::string_view fileName) { return std::string(fileName) + "_count"; }

}  // namespace brenvik
