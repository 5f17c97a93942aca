#pragma once

// Helpers shared by the test executables.

#include <QString>

namespace TestSupport {
// True when a missing real component (pcscd, a FAT tool, a PDF reader) must
// fail the test instead of skipping it: CI sets CI=true.
bool requireRealComponents();
} // namespace TestSupport

// Skips the calling test function when a real component is missing, and fails
// it under CI=true. A macro, because QSKIP and QFAIL return from the function
// they stand in.
#define REQUIRE_REAL_COMPONENT(available, why)                                                               \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            const QByteArray reason = QString(why).toLocal8Bit();                                            \
            if (TestSupport::requireRealComponents())                                                        \
                QFAIL(reason.constData());                                                                   \
            QSKIP(reason.constData());                                                                       \
        }                                                                                                    \
    } while (false)
