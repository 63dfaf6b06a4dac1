#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/ui/testing/ScreenTest.h"

namespace brenvik::testing {

// A screen test whose main bundle is the built application, for its texts and plug-ins.
class AppScreenTest : public ui::testing::ScreenTest {
 protected:
  AppScreenTest() { foundation::Bundle::setMain(BRENVIK_APP_DIR); }
};

}  // namespace brenvik::testing
