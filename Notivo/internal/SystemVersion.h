#pragma once

namespace notivo::internal {

// The device's system version as the push library reads it: its integer value ("17.4" is 17), and
// its floating-point value (17.4).
int osVersion();
double osVersionNumber();

}  // namespace notivo::internal
