#pragma once

// The archive download's view: one table row per measurement of the archive
// image. Besides the full value list shown on screen, the table keeps the
// filtered list and the note that the data workspace builds from the report
// options; the report prints the filtered list (the full one when it is empty).
// The temperature chart sits above the table, in a splitter.

#include "data/TDataViewWidget.h"
#include "model/ArchiveValues.h"

#include <QTableView>

class ArcChart;
class QStandardItem;
class QStandardItemModel;

namespace ArcColumn {
constexpr int Session = 0;
constexpr int Time = 1;
constexpr int Temperature = 2;
constexpr int Violations = 3; // alarm and profile models only
} // namespace ArcColumn

// The temperature and violation cells also hold their values as data under
// this role, so that filtering never parses a display text (which carries
// flags and follows the language): the temperature in degC, and whether the
// value violates a threshold or a profile range.
constexpr int ArcValueRole = Qt::UserRole + 1;

class ArcViewTable : public QTableView
{
    Q_OBJECT
public:
    explicit ArcViewTable(QWidget *parent = nullptr);

    // Appends the block's values (no headers); false when it is no usable data block of the model.
    bool AddBlockRows(const ArcBlock &block, quint32 model);
    // Appends the values of every block and sets the headers; true when a block added rows.
    bool AddImageRows(const VialtoDataStruct::ArcStruct &image, quint32 model);
    void ApplyColumnLayout(quint32 model);
    // Shows the full model again (and the newest value).
    void ShowFullModel(quint32 model);

    QStandardItemModel *FullModel() const { return fullModel; }
    QStandardItemModel *FilteredModel() const { return filteredModel; }
    QString note;
    // The values of the full model, in row order.
    QVector<ArchiveValue> values;

    static int ColumnCount(quint32 model);
    QStringList HeaderLabels(quint32 model) const;

private:
    void appendRows(const QVector<ArchiveValue> &blockValues, quint32 model, const TArchiveCellTexts &texts);

    QStandardItemModel *fullModel;
    QStandardItemModel *filteredModel;
};

class ArcView : public TDataViewWidget
{
    Q_OBJECT
public:
    explicit ArcView(QWidget *parent = nullptr);

    void Clear() override;
    bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                     quint32 currentSession) override;
    void WriteTextReport(QTextStream &stream) override;
    void WritePdfTables(TMakePdf &pdf) override;
    void WritePdfChart(TMakePdf &pdf) override;
    QDateTime FirstShownStart() const override;
    QDateTime LastShownEnd() const override;
    int ShownValuesCount() const override;

    ArcViewTable *Table() const { return table; }
    ArcChart *Chart() const { return chart; }
    // The report's value list and note, and every value for the chart.
    TArchiveReport Report() const;

private:
    QDateTime rowTime(int row) const;

    ArcChart *chart;
    ArcViewTable *table;
};
