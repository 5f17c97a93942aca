/*
 * Keeps one replaceable time source in a function-local static, built at first use; while it is
 * empty, Now() reads the system clock.
 */
#include "model/SystemClock.h"

namespace SystemClock {
namespace {
std::function<QDateTime()> &Source()
{
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

QDateTime Now()
{
    return Source() ? Source()() : QDateTime::currentDateTime();
}

void Install(std::function<QDateTime()> now)
{
    Source() = std::move(now);
}

} // namespace SystemClock
