#include "data/ArcView.h"

#include "app/Styles.h"
#include "data/ArcChart.h"
#include "model/ModelCodes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextStream>

#include <algorithm>

namespace {
constexpr int RowHeight = 40;
// The header's size hint leaves out the style sheet's cell borders.
constexpr int HeaderPadding = 40;
constexpr int ProfileRangeBits = 8;
} // namespace

// The translated texts of the cells, looked up once per fill rather than per row.
struct ArcViewTable::CellTexts
{
    QString error = ArcViewTable::tr("ошибка");
    QString lowCharge = ArcViewTable::tr("низкий заряд");
    QString yes = ArcViewTable::tr("Да");
    QString no = ArcViewTable::tr("Нет");
};

ArcViewTable::ArcViewTable(QWidget *parent)
    : QTableView(parent), fullModel(new QStandardItemModel(this)), filteredModel(new QStandardItemModel(this))
{
    setObjectName("arcTable");
    setModel(fullModel);
    setStyleSheet(TableStyle + ScrollBarStyle);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One default height instead of a height per row: tens of thousands of rows.
    verticalHeader()->setMinimumSectionSize(RowHeight);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

int ArcViewTable::ColumnCount(quint32 model)
{
    return IsModelIn(model, AlarmModelsMask | ProfileModelsMask) ? 4 : 3;
}

QStringList ArcViewTable::HeaderLabels(quint32 model) const
{
    QStringList labels{tr("Сессия"), tr("Дата и время"), tr("Температура, °C"), tr("Нарушения")};
    return labels.mid(0, ColumnCount(model));
}

bool ArcViewTable::AddBlockRows(const ArcBlock &block, quint32 model)
{
    if (!IsUsableDataBlock(block, model))
        return false;
    appendRows(DataBlockValues(block, 0, model), model, CellTexts());
    return true;
}

bool ArcViewTable::AddImageRows(const VialtoDataStruct::ArcStruct &image, quint32 model)
{
    bool added = false;
    const int used = UsedSlots(image);
    for (int slot = 0; slot < used; ++slot)
        added |= AddBlockRows(image.blocks[slot], model);
    if (added)
        fullModel->setHorizontalHeaderLabels(HeaderLabels(model));
    return added;
}

void ArcViewTable::appendRows(const QVector<ArchiveValue> &values, quint32 model, const CellTexts &texts)
{
    const bool twoByte = ArchiveRecordSize(model) == 2;
    const bool alarm = IsModelIn(model, AlarmModelsMask);
    const bool profile = IsModelIn(model, ProfileModelsMask);
    for (const ArchiveValue &value : values) {
        QList<QStandardItem *> row;
        auto *session = new QStandardItem(QString::number(value.session));
        auto *time = new QStandardItem(DeviceTimeText(value.time));
        QString text =
            QString::number(value.celsius, 'f', 1) + ' ' + (value.sensorError ? texts.error : QString());
        if (twoByte)
            text += ' ' + (value.lowBattery ? texts.lowCharge : QString());
        auto *temperature = new QStandardItem(text);
        temperature->setData(value.celsius, ArcValueRole);
        row << session << time << temperature;
        if (alarm || profile) {
            QString text;
            if (alarm)
                text = value.violation ? texts.yes : texts.no;
            else if (value.violationMask == 0)
                text = texts.no;
            else
                for (int bit = 0; bit < ProfileRangeBits; ++bit)
                    text += value.violationMask & (1 << bit) ? QChar('1' + bit) : QChar(' ');
            auto *violations = new QStandardItem(text);
            violations->setData(value.violation, ArcValueRole);
            row << violations;
        }
        fullModel->appendRow(row);
    }
}

void ArcViewTable::ApplyColumnLayout(quint32 model)
{
    const QList<int> widths = IsModelIn(model, ProfileModelsMask) ? QList<int>{70, 160, 130, 120}
                              : IsModelIn(model, BaseModelsMask | AlarmModelsMask) ? QList<int>{70, 160, 130}
                                                                                   : QList<int>();
    if (widths.isEmpty())
        return;
    // The widths are a minimum: a larger font must not cut the date or a header
    // (the violations column of the alarm models has no width of its own).
    for (int column = 0; column < ColumnCount(model); ++column)
        setColumnWidth(column, std::max({widths.value(column), sizeHintForColumn(column),
                                         horizontalHeader()->sectionSizeHint(column) + HeaderPadding}));
}

void ArcViewTable::ShowFullModel(quint32 model)
{
    if (QTableView::model() != fullModel)
        setModel(fullModel);
    ApplyColumnLayout(model);
    if (fullModel->rowCount() > 0)
        setCurrentIndex(fullModel->index(fullModel->rowCount() - 1, 0));
}

ArcView::ArcView(QWidget *parent) : TDataViewWidget(parent), chart(new ArcChart), table(new ArcViewTable)
{
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("arcSplitter");
    splitter->setChildrenCollapsible(true);
    splitter->addWidget(chart);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
}

void ArcView::Clear()
{
    // The filtered list and the note belong to the report options; the workspace rebuilds them.
    table->FullModel()->clear();
    chart->Clear();
}

bool ArcView::ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model, quint32)
{
    Clear();
    // Filled detached from the table: a view follows every inserted row otherwise.
    table->setModel(nullptr);
    const bool shown = table->AddImageRows(image, model);
    table->ShowFullModel(model);
    chart->SetValues(ArchiveValues(image, model));
    return shown;
}

void ArcView::WriteTextReport(QTextStream &stream)
{
    stream << tr("\nАРХИВ\n");
    if (!table->note.isEmpty())
        stream << QString(table->note).replace(';', '\n') << '\n';
    stream << tr("Сес.\t Дата время\t\tT,°C\tНаруш.\n");
    const QStandardItemModel *rows =
        table->FilteredModel()->rowCount() > 0 ? table->FilteredModel() : table->FullModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        for (int column = 0; column < rows->columnCount(); ++column)
            stream << rows->item(row, column)->text() << '\t';
        stream << '\n';
    }
}

QDateTime ArcView::rowTime(int row) const
{
    const QStandardItem *item = table->FullModel()->item(row, ArcColumn::Time);
    return item ? QDateTime::fromString(item->text(), DeviceTimeFormat) : QDateTime();
}

QDateTime ArcView::FirstShownStart() const
{
    return rowTime(0);
}

QDateTime ArcView::LastShownEnd() const
{
    return rowTime(table->FullModel()->rowCount() - 1);
}

int ArcView::ShownValuesCount() const
{
    return table->FullModel()->rowCount();
}
