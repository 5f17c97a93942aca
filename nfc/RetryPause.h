#pragma once

// The pause before something that failed is tried again (the smart-card
// service, a tag's identification): it doubles from the first to the longest,
// so a passing failure is over at once and a lasting one costs a call every
// few seconds.

namespace RetryPause {
constexpr int FirstMs = 100;
constexpr int LongestMs = 3200;

// The pause after `previousMs`; 0 or less: the first one.
constexpr int Next(int previousMs)
{
    if (previousMs <= 0)
        return FirstMs;
    return previousMs >= LongestMs / 2 ? LongestMs : previousMs * 2;
}
} // namespace RetryPause
