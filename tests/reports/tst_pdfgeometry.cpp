/*
 * Checks the measuring behind the report's PDF tables: row heights, the widths of a row's cells
 * and the breaking of a cell's text into lines. Qt Test pairs each _data slot with the slot of the
 * same stem, which runs once per added row and reads its columns by name through QFETCH. Text
 * cases go through Layout, which encodes to Windows-1251, lets LayoutCellText measure with 10
 * points per byte, and decodes the lines again, so the expected breaks can be counted by hand.
 */
#include "reports/PdfGeometry.h"

#include <QTest>
#include <QTextCodec>

namespace {
// A stand-in for the font: every character is 10 points wide.
double TenPerCharacter(const QByteArray &bytes)
{
    // Counting bytes counts characters only because the text arrives in Windows-1251, one byte
    // each; in UTF-8 a Cyrillic letter would measure 20.
    return 10.0 * bytes.size();
}

QStringList Layout(const QString &text, double width, int lines, Underscores underscores)
{
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    QStringList out;
    for (const QByteArray &line :
         LayoutCellText(cp1251->fromUnicode(text), width, lines, TenPerCharacter, underscores))
        out << cp1251->toUnicode(line);
    return out;
}
} // namespace

// QFETCH and addColumn need the enum known to Qt's meta-type system. The macro must stand at
// global scope, before the first use.
Q_DECLARE_METATYPE(Underscores)

class TestPdfGeometry : public QObject
{
    Q_OBJECT
private slots:
    void pageGeometry()
    {
        QCOMPARE(PdfPage::FirstY, 1360.0);
        QCOMPARE(PdfPage::UsableWidth, 900.0);
        // Heights are font size times lines plus 5: 18 + 5 = 23 for a title, 2 * 16 + 5 = 37 for a
        // row of two lines.
        QCOMPARE(SectionTitleHeight(18), 23.0);
        QCOMPARE(TableRowHeight(16, 1), 21.0);
        QCOMPARE(TableRowHeight(16, 2), 37.0);
        QCOMPARE(TableRowHeight(18, 3), 59.0);
    }

    void rowCells_data()
    {
        QTest::addColumn<int>("cells");
        // A width of 0, or one missing from the end of the list, marks a cell that shares what the
        // fixed widths leave.
        QTest::addColumn<QVector<double>>("widths");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("left");
        QTest::addColumn<QVector<double>>("expected");

        // Two columns halve the usable 900 to 450. The fixed 160 leaves 290, shared by three cells
        // here and by two (145 each) in the rows above the last. The right half starts at 50 + 450
        // = 500.
        const double a4 = 290.0 / 3;
        QTest::newRow("3 cells, half page")
            << 3 << QVector<double>{0, 160} << 0 << 2 << 50.0 << QVector<double>{145, 160, 145};
        QTest::newRow("3 cells, right half")
            << 3 << QVector<double>{0, 160} << 1 << 2 << 500.0 << QVector<double>{145, 160, 145};
        QTest::newRow("4 cells, half page")
            << 4 << QVector<double>{0, 160} << 0 << 2 << 50.0 << QVector<double>{a4, 160, a4, a4};
        QTest::newRow("automatic") << 2 << QVector<double>{} << 0 << 1 << 50.0 << QVector<double>{450, 450};
        QTest::newRow("statistics") << 8 << QVector<double>{0, 160, 160} << 0 << 1 << 50.0
                                    << QVector<double>{580.0 / 6, 160,       160,       580.0 / 6,
                                                       580.0 / 6, 580.0 / 6, 580.0 / 6, 580.0 / 6};
        // Fixed widths that fit are not stretched: this row takes 200 of the 450.
        QTest::newRow("all fixed, fitting")
            << 2 << QVector<double>{100, 100} << 0 << 2 << 50.0 << QVector<double>{100, 100};
        // 300 + 300 exceeds 450, so the fixed widths are given up and the cells share the column
        // evenly.
        QTest::newRow("all fixed, overflowing")
            << 2 << QVector<double>{300, 300} << 0 << 2 << 50.0 << QVector<double>{225, 225};
        // The 450 fits but leaves nothing for the automatic cell, so this too falls back to equal
        // shares; no cell may end up with zero width.
        QTest::newRow("fixed fill the column")
            << 2 << QVector<double>{0, 450} << 0 << 2 << 50.0 << QVector<double>{225, 225};
        QTest::newRow("fixed exceed the column")
            << 3 << QVector<double>{500} << 0 << 2 << 50.0 << QVector<double>{150, 150, 150};
        // The surplus 160 must not be subtracted, or the single cell would get 740.
        QTest::newRow("more widths than cells")
            << 1 << QVector<double>{0, 160} << 0 << 1 << 50.0 << QVector<double>{900};
        // Zero columns count as one, which avoids a division by zero.
        QTest::newRow("no columns") << 1 << QVector<double>{} << 0 << 0 << 50.0 << QVector<double>{900};
    }

    void rowCells()
    {
        QFETCH(int, cells);
        QFETCH(QVector<double>, widths);
        QFETCH(int, column);
        QFETCH(int, columns);
        QFETCH(double, left);
        QFETCH(QVector<double>, expected);

        const TRowCells row = RowCells(cells, widths, column, columns);
        QCOMPARE(row.left, left);
        // A failed QCOMPARE leaves the slot, so the loop below indexes row.widths only when the
        // sizes agree.
        QCOMPARE(row.widths.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(qFuzzyCompare(row.widths[i], expected[i]), qPrintable(QString::number(row.widths[i])));
            QVERIFY(row.widths[i] > 0);
        }
    }

    void layout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<Underscores>("underscores");

        QTest::newRow("line break") << "по времени:\n01.02.2024 10:00" << 200.0 << 2
                                    << QStringList{"по времени:", "01.02.2024 10:00"}
                                    << Underscores::NoBreakBlanks;
        QTest::newRow("line break, one line") << "по времени:\n01.02.2024 10:00" << 200.0 << 1
                                              << QStringList{"по времени:"} << Underscores::NoBreakBlanks;
        QTest::newRow("fits") << "aa bb" << 60.0 << 1 << QStringList{"aa bb"} << Underscores::NoBreakBlanks;
        // Five characters measure exactly 50, and a line must be narrower than the cell to stay
        // whole.
        QTest::newRow("exact width breaks")
            << "aa bb" << 50.0 << 2 << QStringList{"aa", "bb"} << Underscores::NoBreakBlanks;
        QTest::newRow("wraps at blanks")
            << "aa bb cc dd" << 60.0 << 2 << QStringList{"aa bb", "cc dd"} << Underscores::NoBreakBlanks;
        QTest::newRow("rest dropped")
            << "aa bb cc" << 25.0 << 2 << QStringList{"aa", "bb"} << Underscores::NoBreakBlanks;
        // The separator at a break is dropped, while those inside a line stay: "1,2" measures 30,
        // and "1,2,3" would need 50.
        QTest::newRow("wraps at commas")
            << "1,2,3,4" << 40.0 << 2 << QStringList{"1,2", "3,4"} << Underscores::NoBreakBlanks;
        QTest::newRow("wraps at semicolons")
            << "ab;cd;ef" << 30.0 << 3 << QStringList{"ab", "cd", "ef"} << Underscores::NoBreakBlanks;
        // Breaking at the blank would give "ab,c" first; the comma gives the shorter "ab".
        QTest::newRow("shortest first word wins")
            << "ab,c d" << 40.0 << 2 << QStringList{"ab", "c d"} << Underscores::NoBreakBlanks;
        QTest::newRow("tie goes to the blank")
            << "ab c,de" << 50.0 << 2 << QStringList{"ab", "c,de"} << Underscores::NoBreakBlanks;
        QTest::newRow("word cut to the cell")
            << "abcdefgh" << 35.0 << 3 << QStringList{"abc", "def", "gh"} << Underscores::NoBreakBlanks;
        // Each line takes at least one character even when it does not fit, so the cutting always
        // advances.
        QTest::newRow("character wider than the cell")
            << "abc" << 5.0 << 5 << QStringList{"a", "b", "c"} << Underscores::NoBreakBlanks;
        QTest::newRow("underscores keep words together")
            << "a_b c_d" << 40.0 << 2 << QStringList{"a b", "c d"} << Underscores::NoBreakBlanks;
        // The underscore becomes a blank that offers no break, so the header is one long word and
        // gets cut. A cut piece may fill the cell exactly: 8 * 10 = 80.
        QTest::newRow("underscore header")
            << "Заводской_номер" << 80.0 << 1 << QStringList{"Заводско"} << Underscores::NoBreakBlanks;
        QTest::newRow("underscores of data kept")
            << "ALARM_HIGH a_b" << 110.0 << 2 << QStringList{"ALARM_HIGH", "a_b"} << Underscores::Kept;
        // Empty text gives no lines at all, not one empty line.
        QTest::newRow("empty") << "" << 100.0 << 2 << QStringList{} << Underscores::NoBreakBlanks;
        // Four characters would fit in 100, yet the double blank still shrinks to one.
        QTest::newRow("empty parts dropped")
            << "a  b" << 100.0 << 1 << QStringList{"a b"} << Underscores::NoBreakBlanks;
    }

    void layout()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(int, lines);
        QFETCH(QStringList, expected);
        QFETCH(Underscores, underscores);
        QCOMPARE(Layout(text, width, lines, underscores), expected);
    }
};

QTEST_GUILESS_MAIN(TestPdfGeometry)
#include "tst_pdfgeometry.moc"
