#pragma once

// Helpers shared by the test executables.

#include <QString>

namespace TestSupport {
// True when a missing real component (pcscd, a FAT tool, a PDF reader) must
// fail the test instead of skipping it: CI sets CI=true.
bool requireRealComponents();
} // namespace TestSupport
