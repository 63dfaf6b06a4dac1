#pragma once

#include <memory>

namespace brenvik {

// Orders the rule merge after an archive install: the install writes the list files on a global
// queue while the first screens may already rebuild a blocker.

// Marks an install as running until the returned ticket is released. Work that holds the ticket
// releases it when it ends, and also when it is dropped without running.
std::shared_ptr<void> beginRuleInstall();

// Returns once no install is running.
void waitForRuleInstalls();

}  // namespace brenvik
