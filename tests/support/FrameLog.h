#pragma once

// The logger simulator's record of frames (docs/logger-sim.md), read, cut and
// compared with a golden one: the same received frames byte for byte in the
// same order, each after a pause like the golden one. The simulator writes its
// lines with LineText, so the format lives here alone.
//
//   FrameLog run = FrameLog::Parse(sim.RecordSinceMark()).Received();
//   FrameLog golden;
//   QVERIFY2(FrameLog::Load(path, golden, error), qPrintable(error));
//   const QString mismatch = FrameLog::Compare(golden, run);
//   QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct FrameLine
{
    static constexpr char ReceivedMark = '>';
    static constexpr char AnsweredMark = '<';

    char direction = ReceivedMark;
    QByteArray bytes;
    // A received frame: milliseconds since the previous received frame; none on the first.
    std::optional<int> intervalMs;
    // In a golden record: how much of the interval the program slept on purpose.
    std::optional<int> pauseMs;

    bool IsReceived() const { return direction == ReceivedMark; }
};

class FrameLog
{
public:
    // One line of the record, without its line end.
    static QByteArray LineText(const FrameLine &line);
    static std::optional<FrameLine> ParseLine(const QByteArray &text);
    // Every frame line of a record or a golden file; blank lines and "#" comments are skipped.
    static FrameLog Parse(const QByteArray &text);
    static bool Load(const QString &path, FrameLog &log, QString &error);
    // The comment goes first, each of its lines after "# ".
    bool Save(const QString &path, const QString &comment, QString &error) const;

    // The received frames alone.
    FrameLog Received() const;
    // Without the runs of frames that `isRun` recognises at an index (it
    // returns their length, 0 for none). The frame after a dropped run keeps
    // the time before the run plus its own, not the run's duration: a state
    // poll that fell into a pause of an operation does not lengthen it.
    FrameLog Without(const std::function<int(const FrameLog &, int)> &isRun) const;
    // The lines from..to-1; the first loses its interval, which was measured
    // from a frame outside.
    FrameLog Slice(int from, int to) const;

    // Empty when `run` has the golden received frames in order, each interval
    // no shorter than the golden pause (or, without one, the golden interval)
    // less LowerMarginMs and no longer than the golden interval plus the upper
    // margin; else the first differing line, both versions.
    static QString Compare(const FrameLog &golden, const FrameLog &run);
    // The same frames with the shorter of both intervals and pauses at each
    // line: a golden recorded several times keeps the intervals nearest to the
    // program's own pauses. Nothing when the frames differ.
    static std::optional<FrameLog> Shortest(const FrameLog &a, const FrameLog &b);

    // Intervals below this are the exchange itself, not a pause of the program.
    static constexpr int ShortestPauseMs = 3;
    // An interval may be this much shorter than the golden pause (timer granularity).
    static constexpr int LowerMarginMs = 2;
    // A pause may be longer than the golden one by the larger of these: the machine is shared.
    static constexpr int UpperMarginMs = 30;
    static constexpr int UpperMarginPercent = 50;

    QList<FrameLine> lines;
};
