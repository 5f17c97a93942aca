#include "data/TStatViewTree.h"

#include "app/Styles.h"
#include "model/ModelCodes.h"

#include <QPushButton>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int DownloadRowIndex = 8;
// The session item keeps the number its download button announces under this role.
constexpr int AnnouncedSessionRole = Qt::UserRole + 1;

QTreeWidgetItem *Row(QTreeWidgetItem *parent, const QString &label = QString())
{
    return new QTreeWidgetItem(parent, QStringList{label, QString()});
}

// 23.5 gets one leading blank, -20.0 none; wider numbers are not cut.
QString Celsius(float value)
{
    return QStringLiteral("%1°C").arg(double(value), 5, 'f', 1);
}

QString RecordingMark()
{
    return TStatViewTree::tr(" (идёт запись)");
}

QString NotClosedMark()
{
    return TStatViewTree::tr(" (сессия не закрыта)");
}
} // namespace

TStatViewTreeViolationsProfileWidgetItems::TStatViewTreeViolationsProfileWidgetItems(QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent, QStringList{QString(), QString()}),
      dateRow(Row(this, QObject::tr("Дата и время"))), durationRow(Row(this, QObject::tr("Длительность")))
{
}

void TStatViewTreeViolationsProfileWidgetItems::ShowViolation(const ViolationRecord &record)
{
    setText(0, QObject::tr("Диапазон"));
    setText(1, QStringLiteral("№%1").arg(record.RangeIndex() + 1));
    dateRow->setText(1, DeviceTimeText(record.time));
    durationRow->setText(1, QObject::tr("%1 мин.").arg(record.Duration()));
}

TStatViewTreeWidgetItems::TStatViewTreeWidgetItems(QTreeWidget *tree, quint32 session, bool recording)
    : QTreeWidgetItem(tree), session(session), recording(recording)
{
    setText(0, TStatViewTree::tr("СЕССИЯ"));
    setText(1, NumberText() + (recording ? RecordingMark() : QString()));
    setData(0, AnnouncedSessionRole, AnnouncedSession());
    violationsRow = Row(this);
    startRow = Row(this, TStatViewTree::tr("Начало"));
    endRow = Row(this, TStatViewTree::tr("Окончание"));
    valuesRow = Row(this, TStatViewTree::tr("Значений"));
    tMinRow = Row(this, TStatViewTree::tr("Tмин"));
    tMaxRow = Row(this, TStatViewTree::tr("Tмакс"));
    tAvgRow = Row(this, TStatViewTree::tr("Tсред"));
    mktRow = Row(this, TStatViewTree::tr("СКТ"));
    downloadRow = Row(this);
    for (int i = 0; i < ViolationRecordsMax; ++i)
        rangeItems << new TStatViewTreeViolationsProfileWidgetItems(violationsRow);
}

QString TStatViewTreeWidgetItems::NumberText() const
{
    return QStringLiteral("%1").arg(session, 3);
}

void TStatViewTreeWidgetItems::ShowStatistics(const SessionStatistics &s)
{
    start = s.sessionStart;
    end = s.sessionEnd;
    valuesCount = s.valuesCount;
    startRow->setText(1, DeviceTimeText(s.sessionStart));
    endRow->setText(1, DeviceTimeText(s.sessionEnd) + (s.closed == 0 ? NotClosedMark() : QString()));
    valuesRow->setText(1, QString::number(s.valuesCount));
    tMinRow->setText(1, Celsius(s.tMin));
    tMaxRow->setText(1, Celsius(s.tMax));
    tAvgRow->setText(1, Celsius(s.tAvg));
    mktRow->setText(1, Celsius(s.mkt));
    violationsRow->setHidden(true);
    downloadRow->setFlags(flags() | Qt::ItemIsEditable);
}

void TStatViewTreeWidgetItems::ShowStatisticsWithFlag(const SessionStatistics &s)
{
    ShowStatistics(s);
    violationsRow->setHidden(false);
    for (TStatViewTreeViolationsProfileWidgetItems *range : rangeItems)
        range->setHidden(true);
    violationsRow->setText(0, TStatViewTree::tr("Нарушения"));
    violationsRow->setText(1, s.violationFlag ? TStatViewTree::tr("Да") : TStatViewTree::tr("Нет"));
}

void TStatViewTreeWidgetItems::ShowStatisticsWithProfile(const SessionStatistics &s)
{
    ShowStatistics(s);
    violationsRow->setHidden(false);
    const int shown = s.ShownViolations();
    for (int i = 0; i < rangeItems.size(); ++i)
        rangeItems[i]->setHidden(i >= shown);
    if (shown == 0) {
        violationsRow->setText(0, TStatViewTree::tr("Нарушений"));
        violationsRow->setText(1, TStatViewTree::tr("Нет"));
        return;
    }
    violationsRow->setText(0, TStatViewTree::tr("Нарушения"));
    violationsRow->setText(1, TStatViewTree::tr("Да"));
    for (int i = 0; i < shown; ++i)
        rangeItems[i]->ShowViolation(s.violations[i]);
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
    if (index.column() != 0 || index.row() != DownloadRowIndex || !session.isValid() ||
        session.parent().isValid())
        return nullptr;
    auto *button = new QPushButton(tr("ПОЛУЧИТЬ ЧАСТЬ АРХИВА"), parent);
    button->setObjectName("sessionDownloadButton");
    button->setStyleSheet(ButtonStyle10);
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
    tree->setItemDelegate(delegate);
    connect(delegate, &TStatViewTree_ItemDelegate::DownloadButtonCreated, this,
            [this](QModelIndex index, QPushButton *button, uint32_t session, uint32_t model) {
                emit DownloadButtonCreated(index, button, session, model);
            });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tree);
}

void TStatViewTree::Clear()
{
    tree->clear();
}

bool TStatViewTree::ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                                quint32 currentSession)
{
    Clear();
    bool added = false;
    const int used = UsedSlots(image);
    for (int slot = 0; slot < used; ++slot)
        added |= AddSession(image.blocks[slot], model, currentSession);
    return added;
}

bool TStatViewTree::AddSession(const ArcBlock &block, quint32 model, quint32 currentSession)
{
    this->model = model;
    const std::optional<SessionStatistics> statistics = DecodeStatisticsBlock(block);
    if (!statistics)
        return false;
    const bool recording = statistics->InProgress();
    auto *item =
        new TStatViewTreeWidgetItems(tree, recording ? currentSession : statistics->session, recording);
    if (IsModelIn(model, ProfileModelsMask))
        item->ShowStatisticsWithProfile(*statistics);
    else if (IsModelIn(model, AlarmModelsMask))
        item->ShowStatisticsWithFlag(*statistics);
    else if (IsModelIn(model, BaseModelsMask))
        item->ShowStatistics(*statistics);
    tree->openPersistentEditor(item->downloadRow, 0);
    return true;
}

int TStatViewTree::SessionCount() const
{
    return tree->topLevelItemCount();
}

TStatViewTreeWidgetItems *TStatViewTree::Session(int index) const
{
    return static_cast<TStatViewTreeWidgetItems *>(tree->topLevelItem(index));
}

QList<TStatViewTreeWidgetItems *> TStatViewTree::visibleSessions() const
{
    QList<TStatViewTreeWidgetItems *> sessions;
    for (int i = 0; i < SessionCount(); ++i)
        if (!Session(i)->isHidden())
            sessions << Session(i);
    return sessions;
}

QDateTime TStatViewTree::FirstShownStart() const
{
    const QList<TStatViewTreeWidgetItems *> sessions = visibleSessions();
    return sessions.isEmpty() ? QDateTime() : DeviceTimeToDateTime(sessions.first()->start);
}

QDateTime TStatViewTree::LastShownEnd() const
{
    const QList<TStatViewTreeWidgetItems *> sessions = visibleSessions();
    return sessions.isEmpty() ? QDateTime() : DeviceTimeToDateTime(sessions.last()->end);
}

int TStatViewTree::ShownValuesCount() const
{
    int count = 0;
    for (const TStatViewTreeWidgetItems *session : visibleSessions())
        count += int(session->valuesCount);
    return count;
}

void TStatViewTree::WriteTextReport(QTextStream &stream)
{
    const QList<TStatViewTreeWidgetItems *> sessions = visibleSessions();
    stream << tr("\nДАННЫЕ ПО СЕССИЯМ\nCес.      Начало          Окончание       Наруш.\n");
    for (const TStatViewTreeWidgetItems *s : sessions)
        stream << s->NumberText() << "  " << s->startRow->text(1) << "  "
               << QString(s->endRow->text(1)).remove(NotClosedMark()) << "  " << s->violationsRow->text(1)
               << '\n';
    stream << tr("\nСТАТИСТИКА ПО СЕССИЯМ, °C\nСес. Tмин   Tмакс  Tсред  СКТ\n");
    for (const TStatViewTreeWidgetItems *s : sessions) {
        stream << s->NumberText();
        for (const QTreeWidgetItem *row : {s->tMinRow, s->tMaxRow, s->tAvgRow, s->mktRow})
            stream << QString(row->text(1)).replace("°C", "  ");
        stream << '\n';
    }
    bool headerWritten = false;
    for (const TStatViewTreeWidgetItems *s : sessions) {
        if (s->violationsRow->isHidden())
            continue;
        for (const TStatViewTreeViolationsProfileWidgetItems *range : s->rangeItems) {
            if (range->isHidden())
                continue;
            if (!headerWritten)
                stream << tr("\nСТАТИСТИКА ПО НАРУШЕНИЯМ\nДата время       Cес. Профиль Длит.,мин.\n");
            headerWritten = true;
            stream << range->dateRow->text(1) << s->NumberText() << "  "
                   << QString(range->text(1)).remove("№") << "       "
                   << QString(range->durationRow->text(1)).remove(QObject::tr("мин.")) << '\n';
        }
    }
}
