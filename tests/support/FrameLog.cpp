/*
 * Turns lines such as "> 01 02 (+15 ms, pause 10 ms)" into frames and back, and checks a run's
 * frames and timing against a golden record. Parse and Load both go through ParseLine, but Parse
 * drops what it cannot read while Load stops there with an error. Received, Without and Slice
 * return cut copies and leave the log itself unchanged. Compare reduces both logs to received
 * frames itself, while Shortest needs the answers to match too.
 */
#include "FrameLog.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>

namespace {
const QByteArray IntervalStart = " (+";
const QByteArray IntervalEnd = " ms)";
const QByteArray PauseStart = " ms, pause ";
constexpr char CommentMark = '#';

bool IsHexText(const QByteArray &text)
{
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ' ')
            return false;
    return true;
}

QString Describe(const FrameLog &log, int index)
{
    return index < log.lines.size() ? QString::fromLatin1(FrameLog::LineText(log.lines[index]))
                                    : QStringLiteral("(the end)");
}

// Why the run's interval is not like the golden one; empty when it is.
QString IntervalMismatch(const FrameLine &golden, const std::optional<int> &run)
{
    // A golden line without an interval, such as the first one, puts no limit on the run.
    if (!golden.intervalMs)
        return {};
    if (!run)
        return QStringLiteral("no interval");
    const int interval = *golden.intervalMs;
    // A golden interval of 20 ms allows 50, since 30 is more than half of 20; one of 100 ms allows
    // 150.
    const int upper = interval + qMax(FrameLog::UpperMarginMs, interval * FrameLog::UpperMarginPercent / 100);
    if (*run > qMax(upper, FrameLog::ShortestPauseMs + FrameLog::UpperMarginMs))
        return QStringLiteral("the interval is too long (at most %1 ms)").arg(upper);
    // The deliberate pause sets the lower limit when it is known: interval 100 with pause 80
    // accepts 78 and up. A pause below 3 ms sets no lower limit.
    const int pause = golden.pauseMs.value_or(interval);
    if (pause >= FrameLog::ShortestPauseMs && *run < pause - FrameLog::LowerMarginMs)
        return QStringLiteral("the pause is too short (at least %1 ms)").arg(pause - FrameLog::LowerMarginMs);
    return {};
}

std::optional<int> Sum(const std::optional<int> &a, int b)
{
    return a ? std::optional<int>(*a + b) : std::nullopt;
}

std::optional<int> Shorter(const std::optional<int> &a, const std::optional<int> &b)
{
    // When either side has no value, the result is that of a, present or not.
    return a && b ? std::optional<int>(qMin(*a, *b)) : a;
}
} // namespace

QByteArray FrameLog::LineText(const FrameLine &line)
{
    QByteArray text(1, line.direction);
    if (!line.bytes.isEmpty())
        text += ' ' + line.bytes.toHex(' ').toUpper();
    if (line.intervalMs) {
        text += IntervalStart + QByteArray::number(*line.intervalMs);
        if (line.pauseMs)
            text += PauseStart + QByteArray::number(*line.pauseMs);
        text += IntervalEnd;
    }
    return text;
}

std::optional<FrameLine> FrameLog::ParseLine(const QByteArray &text)
{
    if (!text.startsWith(FrameLine::ReceivedMark) && !text.startsWith(FrameLine::AnsweredMark))
        return std::nullopt;
    FrameLine line;
    line.direction = text[0];
    QByteArray hex = text.mid(1);
    const int start = hex.indexOf(IntervalStart);
    if (start >= 0) {
        // Times belong to received frames, so an answer with an interval is rejected as malformed.
        if (!line.IsReceived() || !hex.endsWith(IntervalEnd))
            return std::nullopt;
        const QByteArray times =
            hex.mid(start + IntervalStart.size(), hex.size() - start - IntervalStart.size() - IntervalEnd.size());
        // The text "15 ms, pause 10" splits at its spaces into four parts, the number checked
        // below; a lone "15" gives one part and no pause.
        const QList<QByteArray> numbers = times.split(' ');
        bool ok = false;
        line.intervalMs = numbers[0].toInt(&ok);
        if (!ok || *line.intervalMs < 0)
            return std::nullopt;
        if (numbers.size() > 1) {
            line.pauseMs = numbers.last().toInt(&ok);
            if (!ok || *line.pauseMs < 0 || numbers.size() != 4 || times.indexOf(PauseStart) < 0)
                return std::nullopt;
        }
        hex.truncate(start);
    }
    // fromHex skips characters it does not know, so stray text and an odd number of digits have to
    // be refused before it.
    if (!IsHexText(hex) || QByteArray(hex).replace(' ', QByteArray()).size() % 2 != 0)
        return std::nullopt;
    line.bytes = QByteArray::fromHex(hex);
    return line;
}

FrameLog FrameLog::Parse(const QByteArray &text)
{
    FrameLog log;
    for (const QByteArray &row : text.split('\n'))
        if (std::optional<FrameLine> line = ParseLine(row.trimmed()))
            log.lines << *line;
    return log;
}

bool FrameLog::Load(const QString &path, FrameLog &log, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Cleared only once the file is open. A bad line further on leaves the frames read before it
    // in the log.
    log = FrameLog();
    int number = 0;
    for (const QByteArray &row : file.readAll().split('\n')) {
        ++number;
        const QByteArray text = row.trimmed();
        if (text.isEmpty() || text.startsWith(CommentMark))
            continue;
        std::optional<FrameLine> line = ParseLine(text);
        if (!line) {
            error = QStringLiteral("%1:%2: not a frame line").arg(path).arg(number);
            return false;
        }
        log.lines << *line;
    }
    return true;
}

bool FrameLog::Save(const QString &path, const QString &comment, QString &error) const
{
    QByteArray text;
    for (const QString &row : comment.split('\n'))
        text += CommentMark + QByteArray(" ") + row.toUtf8() + '\n';
    for (const FrameLine &line : lines)
        text += LineText(line) + '\n';
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed save
    // leaves an earlier golden file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

FrameLog FrameLog::Received() const
{
    FrameLog received;
    for (const FrameLine &line : lines)
        if (line.IsReceived())
            received.lines << line;
    return received;
}

FrameLog FrameLog::Without(const std::function<int(const FrameLog &, int)> &isRun) const
{
    FrameLog kept;
    // The time up to a dropped run, and the pauses in it, go to the next kept frame.
    int carriedMs = 0;
    int carriedPauseMs = 0;
    for (int i = 0; i < lines.size();) {
        const int run = isRun(*this, i);
        if (run <= 0) {
            FrameLine line = lines[i++];
            // Sum leaves an absent time absent, and the carry is cleared by whichever line is kept
            // next, even if that line could not take it.
            line.intervalMs = Sum(line.intervalMs, carriedMs);
            line.pauseMs = Sum(line.pauseMs, carriedPauseMs);
            carriedMs = carriedPauseMs = 0;
            kept.lines << line;
            continue;
        }
        // Only the first frame of the run counts. With a run of two frames at +40 and +5 followed
        // by a kept one at +20, the kept frame gets 60 and not 65.
        carriedMs += lines[i].intervalMs.value_or(0);
        carriedPauseMs += lines[i].pauseMs.value_or(0);
        i += run;
    }
    return kept;
}

FrameLog FrameLog::Slice(int from, int to) const
{
    FrameLog slice;
    // mid takes a negative length as everything up to the end, so a range with to before from is
    // held at 0 and gives an empty slice.
    slice.lines = lines.mid(from, qMax(0, to - from));
    if (!slice.lines.isEmpty()) {
        slice.lines.first().intervalMs.reset();
        slice.lines.first().pauseMs.reset();
    }
    return slice;
}

QString FrameLog::Compare(const FrameLog &golden, const FrameLog &run)
{
    const FrameLog expected = golden.Received();
    const FrameLog actual = run.Received();
    // Runs to the end of the longer log, so that missing and extra frames are both reported. Bytes
    // are compared before times, and the first difference ends the comparison.
    for (int i = 0; i < qMax(expected.lines.size(), actual.lines.size()); ++i) {
        QString why;
        if (i >= expected.lines.size())
            why = QStringLiteral("a frame more than the golden ones");
        else if (i >= actual.lines.size())
            why = QStringLiteral("a frame missing");
        else if (expected.lines[i].bytes != actual.lines[i].bytes)
            why = QStringLiteral("another frame");
        else
            why = IntervalMismatch(expected.lines[i], actual.lines[i].intervalMs);
        if (!why.isEmpty())
            return QStringLiteral("received frame %1 of %2 (golden %3): %4\n golden: %5\n    run: %6")
                .arg(i + 1)
                .arg(actual.lines.size())
                .arg(expected.lines.size())
                .arg(why, Describe(expected, i), Describe(actual, i));
    }
    return {};
}

std::optional<FrameLog> FrameLog::Shortest(const FrameLog &a, const FrameLog &b)
{
    if (a.lines.size() != b.lines.size())
        return std::nullopt;
    FrameLog shortest = a;
    for (int i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].direction != b.lines[i].direction || a.lines[i].bytes != b.lines[i].bytes)
            return std::nullopt;
        shortest.lines[i].intervalMs = Shorter(a.lines[i].intervalMs, b.lines[i].intervalMs);
        shortest.lines[i].pauseMs = Shorter(a.lines[i].pauseMs, b.lines[i].pauseMs);
    }
    return shortest;
}
