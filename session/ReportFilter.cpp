/*
 * Decides which archive values a report shows, either for one value or as a list of indices over a
 * whole archive. Both ways first turn the filter and the model into one rule, then test the
 * violation before the session, and a value has to pass both tests.
 */
#include "session/ReportFilter.h"

#include "model/ModelCodes.h"

namespace {
// What decides a violation for the model, settled once for a whole archive.
struct ViolationRule
{
    bool byFlags;
    bool byThresholds;
};

ViolationRule RuleFor(const ReportFilter &filter, quint32 model)
{
    return {filter.violationsOnly && IsModelIn(model, AlarmModelsMask | ProfileModelsMask),
            filter.violationsOnly && IsModelIn(model, BaseModelsMask)};
}

bool ShowsViolation(const ReportFilter &filter, const ViolationRule &rule, const ArchiveValue &value)
{
    if (rule.byFlags)
        return value.violation;
    // With neither test chosen the value passes. The bounds themselves violate: with thresholds 2
    // and 8, both 2 and 8 are shown while 5 is not.
    return !rule.byThresholds ||
           !(filter.lowerThreshold < value.celsius && value.celsius < filter.upperThreshold);
}
} // namespace

bool ReportFilter::Keeps(const ArchiveValue &value, quint32 model) const
{
    return ShowsViolation(*this, RuleFor(*this, model), value) && !hiddenSessions.contains(value.session);
}

std::optional<QVector<int>> KeptValues(const QVector<ArchiveValue> &values, quint32 model,
                                       const ReportFilter &filter)
{
    if (filter.KeepsAll())
        return std::nullopt;
    QVector<int> kept;
    const ViolationRule rule = RuleFor(filter, model);
    // Values come in runs of one session: the set is asked again only when the session changes.
    std::optional<quint32> asked;
    bool hidden = false;
    for (int i = 0; i < values.size(); ++i) {
        const ArchiveValue &value = values[i];
        if (!ShowsViolation(filter, rule, value))
            continue;
        // An empty optional equals no session number, so the first value that gets here asks the
        // set, even for session 0.
        if (asked != value.session) {
            asked = value.session;
            hidden = filter.hiddenSessions.contains(value.session);
        }
        if (!hidden)
            kept.append(i);
    }
    if (kept.isEmpty() && !filter.violationsOnly)
        return std::nullopt;
    return kept;
}
