#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/BlockList.h"

namespace brenvik {

// The user changed the domains of a list: stores `domains` for it at once and saves its rule file
// 0.1 s later (scheduleCustomRulesSave). When that save fails, the stored list goes back to what it
// held before the first change not saved since, which is what the rule file still holds, and
// `restored` runs so that the screen shows what is stored; a later change saves from there. Main
// thread.
void changeStoredDomains(BlockList list, std::vector<std::string> domains, std::function<void()> restored);

}  // namespace brenvik
