#pragma once

// The archive download's view: the values of the archive image, decoded once,
// shown as a table of one row per measurement and as the temperature chart
// above it (in a splitter).

#include "data/ArchiveTableModel.h"
#include "data/TDataViewWidget.h"
#include "model/ArchiveValues.h"

#include <QTableView>

class ArcChart;

class QSplitter;

class ArcViewTable : public QTableView
{
    Q_OBJECT
public:
    explicit ArcViewTable(QWidget *parent = nullptr);

    // Shows the values; without a usable data block the table has no columns.
    void ShowValues(const QVector<ArchiveValue> &values, quint32 model, bool withColumns);
    // The columns' least widths from their headers and the rows in view. A
    // hidden table would measure every row (62,000 for a full logger): it is
    // measured when it shows.
    void ApplyColumnLayout(quint32 model);
    // Applies the column layout and makes the newest value current.
    void ShowFullModel(quint32 model);

    ArchiveTableModel *FullModel() const { return fullModel; }

    QStringList HeaderLabels(quint32 model) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void measureColumns();
    // The columns fill the view, each growing with its least width; never below it.
    void fillWidth();

    ArchiveTableModel *fullModel;
    QList<int> leastWidths; // of the columns shown, from ApplyColumnLayout
    quint32 layoutModel = 0;
    bool measurePending = false;
};

class ArcView : public TDataViewWidget
{
    Q_OBJECT
public:
    explicit ArcView(QWidget *parent = nullptr);

    void Clear() override;
    bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                     quint32 currentSession) override;
    // The session's archive, with the values it decoded once.
    bool ShowSession(const LoggerSession &session, LoggerSession::Download which) override;
    // Values that no one image holds (a logger's values gathered from its downloads).
    void ShowValues(const QVector<ArchiveValue> &shownValues, quint32 shownModel);
    ArcViewTable *Table() const { return table; }
    ArcChart *Chart() const { return chart; }
    // Every value of the image shown, in table order.
    const QVector<ArchiveValue> &Values() const { return values; }
    int ShownValuesCount() const { return values.size(); }
    quint32 Model() const { return model; }

private:
    static bool HoldsUsableBlock(const VialtoDataStruct::ArcStruct &image, quint32 model);
    void showValues(const QVector<ArchiveValue> &shownValues, quint32 shownModel, bool shown);

    ArcChart *chart;
    ArcViewTable *table;
    QSplitter *splitter;
    QVector<ArchiveValue> values;
    quint32 model = 0;
};
