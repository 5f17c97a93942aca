#pragma once

// The computer's clock: the settings editor writes its local time into a
// logger's clock and its offset from UTC into the settings. A test installs a
// fixed time.

#include <QDateTime>

#include <functional>

namespace SystemClock {

// The computer's local date and time, with its offset from UTC.
QDateTime Now();
// Installs a source of "now" (an empty function: the real clock again).
void Install(std::function<QDateTime()> now);

} // namespace SystemClock
