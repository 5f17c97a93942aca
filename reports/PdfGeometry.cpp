/*
 * Works out heights of title bands and table rows, divides a page column into cells and breaks
 * cell text into lines. LayoutCellText takes the text apart at line breaks, lets SplitWords choose
 * a separator for each part, and calls NextLine until the words or the allowed lines run out. No
 * state is kept between calls, and text widths come from the caller's function.
 */
#include "reports/PdfGeometry.h"

#include <algorithm>

double SectionTitleHeight(double fontSize)
{
    return fontSize + 5;
}

double TableRowHeight(double fontSize, int lines)
{
    return fontSize * lines + 5;
}

TRowCells RowCells(int cellCount, const QVector<double> &widths, int column, int columns)
{
    // Keeps the division below from meeting zero or a negative count.
    columns = std::max(columns, 1);
    const double group = PdfPage::UsableWidth / columns;
    TRowCells row;
    row.left = PdfPage::LeftMargin + group * column;
    if (cellCount <= 0)
        return row;

    double fixedSum = 0;
    int fixedCount = 0;
    for (int i = 0; i < std::min(cellCount, widths.size()); ++i) {
        if (widths[i] > 0) {
            fixedSum += widths[i];
            ++fixedCount;
        }
    }
    const int automaticCount = cellCount - fixedCount;
    const double automatic = automaticCount > 0 ? (group - fixedSum) / automaticCount : 0;
    // Three cells in a 900-point column with one fixed at 300 leave (900 - 300) / 2 = 300 for each
    // other cell. Fixed at 950 they would get -25, so all three fall back to 300. A remainder of
    // exactly 0 counts as overflow too.
    const bool overflow = automaticCount > 0 ? automatic <= 0 : fixedSum > group;

    row.widths.resize(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        if (overflow)
            row.widths[i] = group / cellCount;
        else
            row.widths[i] = i < widths.size() && widths[i] > 0 ? widths[i] : automatic;
    }
    return row;
}

namespace {
struct Paragraph
{
    QList<QByteArray> words;
    char separator = ' ';
};

// The separator whose first part is shortest wins; ties go to the earlier one.
Paragraph SplitWords(const QByteArray &text)
{
    Paragraph paragraph;
    bool found = false;
    for (char separator : {' ', ',', ';'}) {
        if (!text.contains(separator))
            continue;
        QList<QByteArray> parts = text.split(separator);
        // Runs of separators leave empty parts; dropping them means a line never starts with an
        // empty word, and repeated blanks shrink to one.
        parts.removeAll(QByteArray());
        if (parts.isEmpty())
            continue;
        // For "ab,cd ef" the blank gives a first part of 5 bytes and the comma one of 2, so the
        // comma wins and the words are "ab" and "cd ef".
        if (!found || parts.first().size() < paragraph.words.first().size()) {
            paragraph.words = parts;
            paragraph.separator = separator;
            found = true;
        }
    }
    if (!found && !text.isEmpty())
        paragraph.words = {text};
    return paragraph;
}

// Takes the next line off the front of the words.
QByteArray NextLine(Paragraph &paragraph, double width, const TextWidthFunction &textWidth,
                    Underscores underscores)
{
    QList<QByteArray> &words = paragraph.words;
    // Needs at least one word; the loop in LayoutCellText checks this before each call.
    QByteArray line = words.takeFirst();
    while (!words.isEmpty()) {
        const QByteArray longer = line + paragraph.separator + words.first();
        if (textWidth(longer) >= width)
            break;
        line = longer;
        words.removeFirst();
    }
    if (textWidth(line) > width) {
        int keep = line.size();
        while (keep > 1 && textWidth(line.left(keep)) > width)
            --keep;
        if (keep < line.size()) {
            // The cut-off rest becomes the next word, so the following line continues it and may
            // take further words after it.
            words.prepend(line.mid(keep));
            line.truncate(keep);
        }
    }
    return underscores == Underscores::Kept ? line : line.replace('_', ' ');
}
} // namespace

QList<QByteArray> LayoutCellText(const QByteArray &text, double width, int lines,
                                 const TextWidthFunction &textWidth, Underscores underscores)
{
    QList<QByteArray> out;
    // An empty part has no words and yields no line: "a\n\nb" takes two lines, not three.
    for (const QByteArray &part : text.split('\n')) {
        Paragraph paragraph = SplitWords(part);
        while (!paragraph.words.isEmpty() && out.size() < lines)
            out.append(NextLine(paragraph, width, textWidth, underscores));
    }
    return out;
}
