#pragma once

#include <string>

namespace brenvik {

// The password of the shipped rule archive, assembled at run time. The build tool that makes the
// archive links this same function.
std::string ruleArchivePassword();

}  // namespace brenvik
