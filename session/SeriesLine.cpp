#include "session/SeriesLine.h"

#include <algorithm>

QString SeriesLine::ResultName(Result result)
{
    switch (result) {
    case Result::Configured:
        return QStringLiteral("configured");
    case Result::Refused:
        return QStringLiteral("refused");
    case Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

int SeriesRecord::Count(SeriesLine::Result result) const
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [result](const SeriesLine &line) { return line.result == result; }));
}
