/*
 * Builds a two-column tree from decoded session statistics, labels on the left and texts on the
 * right. An archive image and a logger session both end in ShowSessions, which clears the tree and
 * adds one item per session. An item creates its rows at once; its Show methods fill them later
 * and decide which violation rows are visible. Opening a persistent editor on the download row
 * makes the delegate create the button, and the tree passes the delegate's signal on with the
 * session number and model.
 */
#include "data/TStatViewTree.h"

#include "model/ModelCodes.h"
#include "ui/Styles.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Must match the order in which the session item's constructor adds its rows: violations is 0,
// start 1, mean kinetic temperature 7 and download 8. If a row is added or moved there without
// changing this, the button no longer appears on the download row.
constexpr int DownloadRowIndex = 8;
// The session item keeps the number its download button announces under this role.
constexpr int AnnouncedSessionRole = Qt::UserRole + 1;

QTreeWidgetItem *Row(QTreeWidgetItem *parent, const QString &label = QString())
{
    return new QTreeWidgetItem(parent, QStringList{label, QString()});
}
} // namespace

TStatViewTreeViolationsProfileWidgetItems::TStatViewTreeViolationsProfileWidgetItems(QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent, QStringList{QString(), QString()}),
      dateRow(Row(this, QObject::tr("Дата и время"))), durationRow(Row(this, QObject::tr("Длительность")))
{
}

void TStatViewTreeViolationsProfileWidgetItems::ShowViolation(const TReportViolation &violation)
{
    setText(0, QObject::tr("Диапазон"));
    setText(1, violation.range);
    dateRow->setText(1, violation.date);
    durationRow->setText(1, violation.duration);
}

TStatViewTreeWidgetItems::TStatViewTreeWidgetItems(QTreeWidget *tree, const TReportSession &texts,
                                                   quint32 announced)
    : QTreeWidgetItem(tree), texts(texts)
{
    setText(0, TStatViewTree::tr("СЕССИЯ"));
    setText(1, texts.number + (texts.recording ? TStatisticsReport::RecordingMark() : QString()));
    setData(0, AnnouncedSessionRole, announced);
    violationsRow = Row(this);
    startRow = Row(this, TStatViewTree::tr("Начало"));
    endRow = Row(this, TStatViewTree::tr("Окончание"));
    valuesRow = Row(this, TStatViewTree::tr("Значений"));
    tMinRow = Row(this, TStatViewTree::tr("Tмин"));
    tMaxRow = Row(this, TStatViewTree::tr("Tмакс"));
    tAvgRow = Row(this, TStatViewTree::tr("Tсред"));
    mktRow = Row(this, TStatViewTree::tr("СКТ"));
    downloadRow = Row(this);
    // The ranges hang under the violations row, so they do not shift the index of the download
    // row. All are made up front, and the unused ones are hidden later.
    for (int i = 0; i < ViolationRecordsMax; ++i)
        rangeItems << new TStatViewTreeViolationsProfileWidgetItems(violationsRow);
}

void TStatViewTreeWidgetItems::ShowStatistics()
{
    startRow->setText(1, texts.start);
    endRow->setText(1, texts.end + (texts.closed ? QString() : TStatisticsReport::NotClosedMark()));
    valuesRow->setText(1, texts.values);
    tMinRow->setText(1, texts.tMin);
    tMaxRow->setText(1, texts.tMax);
    tAvgRow->setText(1, texts.tAvg);
    mktRow->setText(1, texts.mkt);
    violationsRow->setHidden(true);
    downloadRow->setFlags(flags() | Qt::ItemIsEditable);
}

void TStatViewTreeWidgetItems::ShowStatisticsWithViolations()
{
    // Has to come first: ShowStatistics hides the violations row, which the next line shows again.
    ShowStatistics();
    violationsRow->setHidden(false);
    // With two ranges, items 0 and 1 stay visible and the rest are hidden. The list of ranges must
    // not be longer than ViolationRecordsMax, because the loop below indexes rangeItems by it.
    for (int i = 0; i < rangeItems.size(); ++i)
        rangeItems[i]->setHidden(i >= texts.ranges.size());
    violationsRow->setText(0, texts.violationsLabel);
    violationsRow->setText(1, texts.violations);
    for (int i = 0; i < texts.ranges.size(); ++i)
        rangeItems[i]->ShowViolation(texts.ranges[i]);
}

TStatViewTree_ItemDelegate::TStatViewTree_ItemDelegate(TStatViewTree *view)
    : QStyledItemDelegate(view), view(view)
{
}

QSize TStatViewTree_ItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight);
    return size;
}

QWidget *TStatViewTree_ItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &index) const
{
    // Only the download row right under a session item: the session comes
    // from that parent, so a button never stands for another session.
    const QModelIndex session = index.parent();
    // The last test rejects rows one level deeper, such as a violation range, whose parent has a
    // parent itself. A null result means that no editor is opened.
    if (index.column() != 0 || index.row() != DownloadRowIndex || !session.isValid() ||
        session.parent().isValid())
        return nullptr;
    auto *button = new QPushButton(tr("ПОЛУЧИТЬ ЧАСТЬ АРХИВА"), parent);
    button->setObjectName("sessionDownloadButton");
    button->setStyleSheet(ButtonStyle10);
    // Sent while the button is being created, so a directly connected receiver can set it up
    // before the view places it.
    emit DownloadButtonCreated(index, button, session.data(AnnouncedSessionRole).toUInt(), view->Model());
    return button;
}

TStatViewTree::TStatViewTree(QWidget *parent) : TDataViewWidget(parent), tree(new QTreeWidget(this))
{
    tree->setObjectName("statTree");
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setColumnWidth(0, 250);
    tree->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    tree->setStyleSheet(TreeStyle + ScrollBarStyle);
    auto *delegate = new TStatViewTree_ItemDelegate(this);
    // The tree does not take ownership of the delegate; this widget owns it as its parent.
    tree->setItemDelegate(delegate);
    connect(delegate, &TStatViewTree_ItemDelegate::DownloadButtonCreated, this,
            [this](QModelIndex index, QPushButton *button, uint32_t session, uint32_t model) {
                emit DownloadButtonCreated(index, button, session, model);
            });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
}

void TStatViewTree::Clear()
{
    // Deletes the items, so pointers obtained from Session() are invalid afterwards.
    tree->clear();
}

bool TStatViewTree::ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                                quint32 currentSession)
{
    return ShowSessions(DecodeStatistics(image), model, currentSession);
}

bool TStatViewTree::ShowSession(const LoggerSession &session, LoggerSession::Download)
{
    // The kind of download is not looked at: the session's own statistics list is shown either
    // way.
    return ShowSessions(*session.Sessions(), session.State().model, session.State().sessions);
}

bool TStatViewTree::ShowSessions(const QVector<SessionStatistics> &sessions, quint32 model,
                                 quint32 currentSession)
{
    Clear();
    // Stored before any item is added, because AddSession opens the editors at once and
    // createEditor reads the model from here.
    this->model = model;
    for (const SessionStatistics &statistics : sessions)
        AddSession(statistics, model, currentSession);
    return !sessions.isEmpty();
}

void TStatViewTree::AddSession(const SessionStatistics &statistics, quint32 model, quint32 currentSession)
{
    const bool recording = statistics.InProgress();
    const TReportSession texts = ReportSession(statistics, statistics.ShownNumber(currentSession), model);
    // The session still being recorded has no number of its own to announce.
    auto *item = new TStatViewTreeWidgetItems(tree, texts, recording ? 0 : statistics.session);
    // A model that shows no violations and is outside ArchiveModelsMask gets neither call, so its
    // value rows stay blank.
    if (texts.violationsShown)
        item->ShowStatisticsWithViolations();
    else if (IsModelIn(model, ArchiveModelsMask))
        item->ShowStatistics();
    if (partDownloads)
        tree->openPersistentEditor(item->downloadRow, 0);
}

int TStatViewTree::SessionCount() const
{
    return tree->topLevelItemCount();
}

TStatViewTreeWidgetItems *TStatViewTree::Session(int index) const
{
    // AddSession creates the top-level items with this type, which the cast relies on. An index
    // out of range gives null.
    return static_cast<TStatViewTreeWidgetItems *>(tree->topLevelItem(index));
}
