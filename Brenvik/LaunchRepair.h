#pragma once

namespace brenvik {

// What a kill of the app can leave behind, mended at the next launch.

// Removes the temporary files of atomic writes cut short in the app's directories (rules, settings
// store, user defaults). First thing at launch, before anything writes there.
void removeInterruptedWrites();

// Once the launch has finished, on the main queue: rebuilds every kind whose output was not
// merged from the switches stored now, and has Safari reload it, without the progress display.
void repairStaleRuleOutputs();

}  // namespace brenvik
