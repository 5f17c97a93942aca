#pragma once

// Page geometry of the PDF report and the layout of table rows, in points
// from the page's bottom-left corner. Pure functions, so that the drawing
// code and the tests agree on where everything goes.

#include <QByteArray>
#include <QList>
#include <QVector>

#include <functional>

namespace PdfPage {
constexpr double Width = 1000;
constexpr double Height = 1410;
constexpr double LeftMargin = 50; // the right margin is the same
constexpr double BottomMargin = 50;
constexpr double UsableWidth = Width - 2 * LeftMargin;
constexpr double FirstY = Height - BottomMargin; // top of the writing area
} // namespace PdfPage

// A section title band is one text line high, plus 5 points of air.
double SectionTitleHeight(double fontSize);
// A table row holds `lines` text lines, plus 5 points of air.
double TableRowHeight(double fontSize, int lines);

struct TRowCells
{
    double left = 0;        // x of the first cell
    QVector<double> widths; // one per cell
};

// Places a row of cellCount cells in column `column` of `columns` equal page
// columns. A positive entry of `widths` fixes that cell's width; the other
// cells share what is left. When the fixed widths leave the other cells no
// room, or fixed cells alone overflow the column, every cell gets an equal
// share instead, so no cell is ever zero or negative.
TRowCells RowCells(int cellCount, const QVector<double> &widths, int column, int columns);

// Width in points of a Windows-1251 text at the current font size.
using TextWidthFunction = std::function<double(const QByteArray &)>;

// What an underscore of a cell text is: a blank that never breaks a line
// (the report's own texts), or itself (data: a settings key, a file name).
enum class Underscores
{
    NoBreakBlanks,
    Kept
};

// Fits a cell text (Windows-1251 bytes) into at most `lines` lines of
// `width` points. Words split at blanks, commas or semicolons (the separator
// with the shortest first word); a line break starts a new line; a word
// wider than the cell is cut, keeping at least one character on each line so
// that the layout always advances; underscores never break a line. Text
// beyond the last line is dropped.
QList<QByteArray> LayoutCellText(const QByteArray &text, double width, int lines,
                                 const TextWidthFunction &textWidth,
                                 Underscores underscores = Underscores::NoBreakBlanks);
