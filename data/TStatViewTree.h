#pragma once

// The statistics download's view: one top-level item per recording session
// with the statistics the logger computed (start, end, values, minimum,
// maximum, average, mean kinetic temperature) and its violations: the flag
// of the alarm models, the violation records of the profile models. Each
// session item carries a button that downloads the session's part of the
// archive; the data workspace wires it.

#include "data/TDataViewWidget.h"
#include "model/StatisticsBlock.h"
#include "reports/ReportSections.h"

#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

class QPushButton;
class QTreeWidget;
class TStatViewTree;

class TStatViewTreeViolationsProfileWidgetItems : public QTreeWidgetItem
{
public:
    explicit TStatViewTreeViolationsProfileWidgetItems(QTreeWidgetItem *parent);
    void ShowViolation(const TReportViolation &violation);

    QTreeWidgetItem *dateRow;
    QTreeWidgetItem *durationRow;
};

class TStatViewTreeWidgetItems : public QTreeWidgetItem
{
public:
    // announced: the session number the download button stands for.
    TStatViewTreeWidgetItems(QTreeWidget *tree, const TReportSession &texts, quint32 announced);

    void ShowStatistics();
    // Alarm and profile models: the violations row, and the ranges of a profile.
    void ShowStatisticsWithViolations();
    const TReportSession &Texts() const { return texts; }

    QTreeWidgetItem *violationsRow;
    QTreeWidgetItem *startRow;
    QTreeWidgetItem *endRow;
    QTreeWidgetItem *valuesRow;
    QTreeWidgetItem *tMinRow;
    QTreeWidgetItem *tMaxRow;
    QTreeWidgetItem *tAvgRow;
    QTreeWidgetItem *mktRow;
    QTreeWidgetItem *downloadRow;
    QList<TStatViewTreeViolationsProfileWidgetItems *> rangeItems;

private:
    TReportSession texts;
};

class TStatViewTree_ItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TStatViewTree_ItemDelegate(TStatViewTree *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The download button, for the download row of a session item only.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void DownloadButtonCreated(QModelIndex index, QPushButton *button, uint32_t session,
                               uint32_t model) const;

private:
    TStatViewTree *view;
    int rowHeight = 25;
};

class TStatViewTree : public TDataViewWidget
{
    Q_OBJECT
public:
    explicit TStatViewTree(QWidget *parent = nullptr);

    void Clear() override;
    bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                     quint32 currentSession) override;
    bool ShowSession(const LoggerSession &session, LoggerSession::Download which) override;
    // Whether sessions get their part-download buttons (an NFC logger can send a part;
    // a volume or file has all of it already). Applies from the next ShowArchive.
    void OfferPartDownloads(bool offered) { partDownloads = offered; }

    QTreeWidget *Tree() const { return tree; }
    quint32 Model() const { return model; }
    int SessionCount() const;
    TStatViewTreeWidgetItems *Session(int index) const;

signals:
    void DownloadButtonCreated(QModelIndex index, QPushButton *button, uint32_t session, uint32_t model);

private:
    bool ShowSessions(const QVector<SessionStatistics> &sessions, quint32 model, quint32 currentSession);
    void AddSession(const SessionStatistics &statistics, quint32 model, quint32 currentSession);

    QTreeWidget *tree;
    quint32 model = 0;
    bool partDownloads = true;
};
