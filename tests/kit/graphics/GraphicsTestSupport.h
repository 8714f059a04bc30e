// The graphics tests' error check is the shared one (EXPECT_KIT_ERROR in
// support/KitErrors.h); this name stays for tests written against it.
#pragma once

#include "support/KitErrors.h"
