/*
 * Shows decoded archive values twice, as a table and as a temperature chart, in a vertical
 * splitter whose position is kept in QSettings. ArcView's three entry points meet in showValues(),
 * which clears both displays, keeps the list and hands it first to the table, then to the chart.
 * The table passes rows and headers to its model, then measures the columns. That measuring waits
 * for showEvent() while the table is hidden, and later resizes only share out the width again.
 */
#include "data/ArcView.h"

#include "data/ArcChart.h"
#include "model/ModelCodes.h"
#include "ui/Styles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSettings>
#include <QSplitter>

#include <algorithm>
#include <numeric>

namespace {
constexpr int RowHeight = 40;
// The header's size hint leaves out the style sheet's cell borders.
constexpr int HeaderPadding = 40;
// Proportions for setSizes(), which scales them to the splitter's height.
constexpr int SplitUnits = 10000;
const char SplitKey[] = "archive/split";

// Where the window keeps what the user arranged (~/.config/tevrok-vialto/window.conf).
QSettings &WindowState()
{
    // Built on the first call and shared by later ones, so restoring and saving the split go
    // through one object.
    static QSettings settings(QStringLiteral("tevrok-vialto"), QStringLiteral("window"));
    return settings;
}
} // namespace

ArcViewTable::ArcViewTable(QWidget *parent) : QTableView(parent), fullModel(new ArchiveTableModel(this))
{
    setObjectName("arcTable");
    setModel(fullModel);
    setStyleSheet(TableStyle + ScrollBarStyle);
    // An always-present vertical bar keeps the viewport's width independent of the row count, and
    // fillWidth() computes from that width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One default height instead of a height per row: tens of thousands of rows.
    verticalHeader()->setMinimumSectionSize(RowHeight);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// The labels stand in the order of the ArcColumn constants; a model with fewer columns takes the
// first ones, so a new label must keep both orders in step. tr() runs on each call, which gives
// the language of the moment.
QStringList ArcViewTable::HeaderLabels(quint32 model) const
{
    QStringList labels{tr("Сессия"), tr("Дата и время"), tr("Температура, °C"), tr("Нарушения")};
    return labels.mid(0, ArchiveColumnCount(model));
}

void ArcViewTable::ShowValues(const QVector<ArchiveValue> &values, quint32 model, bool withColumns)
{
    fullModel->Show(values, model, withColumns ? HeaderLabels(model) : QStringList());
}

void ArcViewTable::ApplyColumnLayout(quint32 model)
{
    // Kept for showEvent(), which has no model argument when it does the postponed measuring.
    layoutModel = model;
    measurePending = !isVisible();
    if (!measurePending)
        measureColumns();
}

void ArcViewTable::measureColumns()
{
    const quint32 model = layoutModel;
    const QList<int> widths = IsModelIn(model, ProfileModelsMask) ? QList<int>{70, 160, 130, 120}
                              : IsModelIn(model, BaseModelsMask | AlarmModelsMask) ? QList<int>{70, 160, 130}
                                                                                   : QList<int>();
    // A model in none of the masks leaves leastWidths as it was.
    if (widths.isEmpty())
        return;
    // The widths are a minimum: a larger font must not cut the date or a header
    // (the violations column of the alarm models has no width of its own).
    leastWidths.clear();
    // value() gives 0 past the end of the list, so a column without a listed width is sized by its
    // rows and header alone.
    for (int column = 0; column < ArchiveColumnCount(model); ++column)
        leastWidths << std::max({widths.value(column), sizeHintForColumn(column),
                                 horizontalHeader()->sectionSizeHint(column) + HeaderPadding});
    fillWidth();
}

// Shares the spare width in proportion to the least widths. With least widths 70, 160, 130 and 120
// (480 in all) and a viewport of 600, the extra is 120: the first three get 17, 40 and 32, rounded
// down, and the last gets the remaining 31. Before any measuring the list is empty and nothing
// happens; the check on least also keeps the division from meeting a zero.
void ArcViewTable::fillWidth()
{
    const int least = std::accumulate(leastWidths.begin(), leastWidths.end(), 0);
    const int room = viewport()->width();
    const int extra = least > 0 ? std::max(0, room - least) : 0;
    int given = 0;
    for (int column = 0; column < leastWidths.size(); ++column) {
        // The last column takes what rounding left, so the row ends at the view's edge.
        const int share = column + 1 == leastWidths.size() ? extra - given
                                                           : int(qint64(extra) * leastWidths[column] / least);
        given += share;
        setColumnWidth(column, leastWidths[column] + share);
    }
}

void ArcViewTable::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (measurePending) {
        // Cleared so that showing the table again does not measure again until ApplyColumnLayout()
        // asks for it.
        measurePending = false;
        measureColumns();
    }
}

void ArcViewTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fillWidth();
}

// Needs the rows already in the model, so ShowValues() comes first: both the measuring and the
// last row's index depend on them. A table without headers reports no rows, and then no cell is
// made current.
void ArcViewTable::ShowFullModel(quint32 model)
{
    ApplyColumnLayout(model);
    if (fullModel->rowCount() > 0)
        setCurrentIndex(fullModel->index(fullModel->rowCount() - 1, 0));
}

ArcView::ArcView(QWidget *parent)
    : TDataViewWidget(parent), chart(new ArcChart), table(new ArcViewTable),
      splitter(new QSplitter(Qt::Vertical, this))
{
    splitter->setObjectName("arcSplitter");
    splitter->setChildrenCollapsible(true);
    // addWidget() makes the splitter the parent of the chart and the table, which were created
    // without one. The order puts the chart on top.
    splitter->addWidget(chart);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // Half each unless the user moved the split: then as he left it, also next time.
    splitter->setSizes({SplitUnits, SplitUnits});
    // Must follow setSizes(), which would otherwise overwrite the saved split. With nothing saved
    // the byte array is empty, restoreState() refuses it and the halves stay.
    splitter->restoreState(WindowState().value(SplitKey).toByteArray());
    connect(splitter, &QSplitter::splitterMoved, this,
            [this] { WindowState().setValue(SplitKey, splitter->saveState()); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

// Leaves model alone, so Model() still gives the last one shown.
void ArcView::Clear()
{
    values.clear();
    table->FullModel()->Clear();
    chart->Clear();
}

// One usable block among the used slots is enough; an image with no used slots gives false.
bool ArcView::HoldsUsableBlock(const VialtoDataStruct::ArcStruct &image, quint32 model)
{
    for (int slot = 0; slot < UsedSlots(image); ++slot)
        if (IsUsableDataBlock(image.blocks[slot], model))
            return true;
    return false;
}

// The result and the table's columns depend on a usable block, not on how many values were
// decoded.
bool ArcView::ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 shownModel, quint32)
{
    const bool shown = HoldsUsableBlock(image, shownModel);
    showValues(ArchiveValues(image, shownModel), shownModel, shown);
    return shown;
}

// Takes the values the session already holds instead of decoding the image again; the image serves
// only for the block check.
bool ArcView::ShowSession(const LoggerSession &session, LoggerSession::Download which)
{
    const quint32 shownModel = session.State().model;
    const bool shown = HoldsUsableBlock(session.Image(which), shownModel);
    showValues(*session.Values(), shownModel, shown);
    return shown;
}

// There is no image to check here, so a non-empty list stands in for a usable block.
void ArcView::ShowValues(const QVector<ArchiveValue> &shownValues, quint32 shownModel)
{
    showValues(shownValues, shownModel, !shownValues.isEmpty());
}

// The list passed in must not be the one Values() returns, because Clear() empties that before it
// is copied. ShowValues() goes before ShowFullModel(), which measures and selects among the new
// rows.
void ArcView::showValues(const QVector<ArchiveValue> &shownValues, quint32 shownModel, bool shown)
{
    Clear();
    model = shownModel;
    values = shownValues;
    table->ShowValues(values, model, shown);
    table->ShowFullModel(model);
    chart->SetValues(values);
}
