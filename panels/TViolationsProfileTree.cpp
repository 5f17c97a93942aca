/*
 * Edits the ranges of a violations profile in a two-level tree, with one top-level entry per range
 * and its value rows beneath. The numbers are kept in the items under ValueRole and the visible
 * texts are derived from them, so a change of language rebuilds texts without touching values. The
 * delegate opens an editor on a value cell, fills it from the item, and on commit updates both the
 * item and the ProfileRange record. ShowRanges loads all records into the items and ApplyRanges
 * writes them back. The entries keep pointers into the caller's profile array, which must outlive
 * the tree.
 */
#include "panels/TViolationsProfileTree.h"

#include "session/SettingsRules.h"

#include "panels/SpinBoxSelection.h"
#include "ui/Styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHeaderView>
#include <QSpinBox>

namespace {
constexpr int labelColumnWidth = 470;
constexpr int rowHeight = 38;
// Shared by the minutes editor and SetDuration, so both enforce the same upper limit.
constexpr int maxDuration = SettingsRules::ProfileDurationMinutes.maximum;
constexpr int valueColumn = 1;

// One decimal, like the threshold editor: 8 is shown as 8.0.
QString ThresholdText(double threshold)
{
    return QString::number(threshold, 'f', 1);
}
} // namespace

// --- one range ---------------------------------------------------------------

TViolationsTreeWidgetItems::TViolationsTreeWidgetItems(TViolationsProfileTree *tree, int number,
                                                       ProfileRange *range)
    : QTreeWidgetItem(tree), tree(tree), number(number), rangeRecord(range)
{
    // Takes effect because the base constructor has already placed the item in the tree.
    setFirstColumnSpanned(true); // the title and its summary are wider than the label column
    // The children are created in the order of Row, so a child's row in the model equals its Row
    // value. The delegate depends on this when it switches on index.row().
    for (QTreeWidgetItem *&row : rows)
        row = new QTreeWidgetItem(this);
    // The named pointers must be set before the first SetRowValue, which writes the on/off text
    // through onOffRow.
    onOffRow = rows[OnOffRow];
    onceRow = rows[OnceRow];
    sideRow = rows[SideRow];
    thresholdRow = rows[ThresholdRow];
    minutesRow = rows[MinutesRow];
    SetRowValue(OnceRow, 0);
    SetRowValue(SideRow, 0);
    SetRowValue(ThresholdRow, 0.0);
    SetRowValue(MinutesRow, 0);
}

// This and the three readers below return the stored number, not the displayed text, so neither
// language nor formatting affects them.
double TViolationsTreeWidgetItems::Threshold() const
{
    return thresholdRow->data(valueColumn, ValueRole).toDouble();
}
int TViolationsTreeWidgetItems::Duration() const
{
    return minutesRow->data(valueColumn, ValueRole).toInt();
}
int TViolationsTreeWidgetItems::Once() const
{
    return onceRow->data(valueColumn, ValueRole).toInt();
}
int TViolationsTreeWidgetItems::Above() const
{
    return sideRow->data(valueColumn, ValueRole).toInt();
}

// Stores a row's number and shows it; the on/off row follows the duration.
void TViolationsTreeWidgetItems::SetRowValue(Row row, const QVariant &value)
{
    // The number is stored before its text is derived from it, and the getters read only this
    // number.
    rows[row]->setData(valueColumn, ValueRole, value);
    switch (row) {
    case OnceRow:
        rows[row]->setText(valueColumn, tree->onceTexts.value(value.toInt()));
        break;
    case SideRow:
        rows[row]->setText(valueColumn, tree->sideTexts.value(value.toInt()));
        break;
    case ThresholdRow:
        rows[row]->setText(valueColumn, ThresholdText(value.toDouble()));
        break;
    case MinutesRow:
        rows[row]->setText(valueColumn, QString::number(value.toInt()));
        // The on/off row holds no number of its own: 0 minutes shows the first text, 15 minutes
        // the second.
        onOffRow->setText(valueColumn, tree->onOffTexts.value(value.toInt() > 0 ? 1 : 0));
        break;
    // The on/off text is set in the minutes case, so there is nothing to do for it here.
    case OnOffRow:
    case RowCount:
        break;
    }
}

// The value texts follow the language; the numbers behind them stay.
void TViolationsTreeWidgetItems::RefreshTexts()
{
    // The on/off row is left out because refreshing the minutes row renews its text too.
    for (Row row : {OnceRow, SideRow, ThresholdRow, MinutesRow})
        SetRowValue(row, rows[row]->data(valueColumn, ValueRole));
}

void TViolationsTreeWidgetItems::MakeRowsEditable()
{
    // Tree items are not editable by default, and without this flag the view would open no editor.
    // The other flags are kept.
    for (QTreeWidgetItem *row : rows)
        row->setFlags(row->flags() | Qt::ItemIsEditable);
}

void TViolationsTreeWidgetItems::SetThreshold(double threshold)
{
    // The limits come from the logger's state. With limits of -25 and 55, a threshold of 60 is
    // stored as 55.
    SetRowValue(ThresholdRow, qBound(tree->MinThreshold(), threshold, tree->MaxThreshold()));
    MakeRowsEditable();
}

void TViolationsTreeWidgetItems::SetDuration(int minutes)
{
    // A negative duration becomes 0, which is the switched-off state.
    SetRowValue(MinutesRow, qBound(0, minutes, maxDuration));
    MakeRowsEditable();
}

void TViolationsTreeWidgetItems::SetOnce(int once)
{
    // Any non-zero value becomes 1, because the number is also the index into a list of two texts.
    // SetAbove does the same.
    SetRowValue(OnceRow, once != 0 ? 1 : 0);
    MakeRowsEditable();
}

void TViolationsTreeWidgetItems::SetAbove(int above)
{
    SetRowValue(SideRow, above != 0 ? 1 : 0);
    MakeRowsEditable();
}

void TViolationsTreeWidgetItems::ShowRange()
{
    // The record's values go in without the clamping of the setters, so a threshold outside the
    // current limits is shown as it was stored. The title comes last because its summary reads
    // these rows.
    SetRowValue(OnceRow, rangeRecord->flags & ProfileRangeOnce ? 1 : 0);
    SetRowValue(SideRow, rangeRecord->flags & ProfileRangeAbove ? 1 : 0);
    SetRowValue(ThresholdRow, double(rangeRecord->threshold));
    SetRowValue(MinutesRow, int(rangeRecord->duration));
    MakeRowsEditable();
    UpdateTitle();
}

void TViolationsTreeWidgetItems::ApplyRange()
{
    // Only the two bits edited here are rebuilt; any other bits in the record's flags survive.
    quint8 flags = rangeRecord->flags & ~(ProfileRangeOnce | ProfileRangeAbove);
    if (Once())
        flags |= ProfileRangeOnce;
    if (Above())
        flags |= ProfileRangeAbove;
    rangeRecord->flags = flags;
    rangeRecord->threshold = float(Threshold());
    rangeRecord->duration = Duration();
}

void TViolationsTreeWidgetItems::UpdateTitle(bool withSummary)
{
    QString title = TViolationsProfileTree::tr("ДИАПАЗОН №%1").arg(number);
    if (withSummary) {
        QString summary = tree->onOffTexts.value(0);
        // A duration of 0 leaves just the switched-off text. Otherwise once 1, above 1, threshold
        // 8 and 30 minutes give "Разово, Выше порога: 8.0°C, 30мин" before translation.
        if (Duration() != 0)
            summary = tree->onceTexts.value(Once()) + QStringLiteral(", ") + tree->sideTexts.value(Above()) +
                      QStringLiteral(": ") + ThresholdText(Threshold()) + QStringLiteral("°C, ") +
                      QString::number(Duration()) + TViolationsProfileTree::tr("мин");
        title += QStringLiteral(" [ ") + summary + QStringLiteral(" ]");
    }
    setText(0, title);
}

// --- editors' selection --------------------------------------------------------

void TViolationsTreeWidgetSlots::OnDoubleSpinBox_valueChanged(double)
{
    // The pointer is the editor createEditor stored for this range; until one has been stored
    // there is nothing to deselect.
    if (thresholdEditor)
        DeselectText(thresholdEditor);
}

void TViolationsTreeWidgetSlots::OnSpinBox_valueChanged(int)
{
    if (minutesEditor)
        DeselectText(minutesEditor);
}

// --- delegate ------------------------------------------------------------------

TViolationsProfileTree_ItemDelegate::TViolationsProfileTree_ItemDelegate(TViolationsProfileTree *tree)
    : QStyledItemDelegate(tree), tree(tree)
{
}

QWidget *TViolationsProfileTree_ItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                           const QModelIndex &index) const
{
    TViolationsTreeWidgetItems *entry = tree->EntryOfValue(index);
    // Titles and label cells have no entry here, and returning null leaves them without an editor.
    if (!entry)
        return nullptr;
    // The entry's position among the top-level items selects the slots object made for the same
    // range.
    TViolationsTreeWidgetSlots *rangeSlots = tree->RangeSlots(tree->indexOfTopLevelItem(entry));
    switch (index.row()) {
    case TViolationsTreeWidgetItems::OnOffRow: {
        auto *box = new QCheckBox(parent);
        box->setStyleSheet(SwitchIndicatorStyle);
        entry->onOffEditor = box;
        return box;
    }
    case TViolationsTreeWidgetItems::OnceRow:
    case TViolationsTreeWidgetItems::SideRow: {
        auto *combo = new QComboBox(parent);
        combo->setStyleSheet(FieldStyle + DropDownStyle);
        const bool once = index.row() == TViolationsTreeWidgetItems::OnceRow;
        // The items stand in the order of the stored numbers, so the combo's index can be used
        // directly as the value.
        combo->addItems(once ? tree->onceTexts : tree->sideTexts);
        (once ? entry->onceEditor : entry->sideEditor) = combo;
        return combo;
    }
    case TViolationsTreeWidgetItems::ThresholdRow: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
        spin->setDecimals(1);
        spin->setSingleStep(0.1);
        spin->setRange(tree->MinThreshold(), tree->MaxThreshold());
        // Connected after the range is set, so a value moved by the new limits does not reach the
        // slot.
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), rangeSlots,
                &TViolationsTreeWidgetSlots::OnDoubleSpinBox_valueChanged);
        rangeSlots->thresholdEditor = spin;
        return spin;
    }
    case TViolationsTreeWidgetItems::MinutesRow: {
        auto *spin = new QSpinBox(parent);
        spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
        // Zero stays selectable because it switches the range off.
        spin->setRange(0, maxDuration);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), rangeSlots,
                &TViolationsTreeWidgetSlots::OnSpinBox_valueChanged);
        rangeSlots->minutesEditor = spin;
        return spin;
    }
    default:
        return nullptr;
    }
}

void TViolationsProfileTree_ItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    TViolationsTreeWidgetItems *entry = tree->EntryOfValue(index);
    if (!entry)
        return;
    const QVariant value = index.data(TViolationsTreeWidgetItems::ValueRole);
    // The on/off row stores no number, so the box is set from the duration.
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(entry->Duration() > 0);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(value.toInt());
    else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(editor))
        doubleSpin->setValue(value.toDouble());
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(value.toInt());
}

void TViolationsProfileTree_ItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                                       const QModelIndex &index) const
{
    TViolationsTreeWidgetItems *entry = tree->EntryOfValue(index);
    if (!entry)
        return;
    // Each branch below updates the item and then the record, so a committed edit is in the
    // profile without a call to ApplyRanges.
    ProfileRange *range = entry->Range();
    if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        // Switching a range on gives it the shortest duration; switching it off clears the duration.
        const int duration = box->isChecked() ? qMax(1, entry->Duration()) : 0;
        // Checking the box turns 0 minutes into 1 and leaves 30 at 30; unchecking drops the 30,
        // and checking it again gives 1.
        entry->SetDuration(duration);
        range->duration = duration;
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int choice = combo->currentIndex() != 0 ? 1 : 0;
        const bool once = index.row() == TViolationsTreeWidgetItems::OnceRow;
        const quint8 bit = once ? ProfileRangeOnce : ProfileRangeAbove;
        once ? entry->SetOnce(choice) : entry->SetAbove(choice);
        // Sets or clears this one bit and leaves the rest of the flags alone.
        range->flags = choice ? (range->flags | bit) : (range->flags & ~bit);
    } else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(editor)) {
        entry->SetThreshold(doubleSpin->value());
        // Read back from the entry so that the record gets the clamped value, the same one the
        // tree shows. The minutes branch does likewise.
        range->threshold = float(entry->Threshold());
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        entry->SetDuration(spin->value());
        range->duration = entry->Duration();
    }
    // Rebuilt last, since the title may quote any of the values just stored.
    entry->UpdateTitle();
}

QSize TViolationsProfileTree_ItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is fixed, leaving room for the editors; the width stays as the style
    // computes it.
    size.setHeight(rowHeight);
    return size;
}

// --- tree ----------------------------------------------------------------------

TViolationsProfileTree::TViolationsProfileTree(ProfileRange *profile,
                                               const VialtoDataStruct::StateStruct *state, QWidget *parent)
    : QTreeWidget(parent), state(state)
{
    setColumnCount(2);
    header()->hide();
    setColumnWidth(0, labelColumnWidth);
    setStyleSheet(TreeStyle + ScrollBarStyle);
    setItemDelegate(new TViolationsProfileTree_ItemDelegate(this));
    // With all triggers on, a value cell opens its editor as soon as it becomes the current one.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Must precede the entries, whose constructors already look up these texts.
    FillTexts();
    for (int i = 0; i < ProfileRangeCount; ++i) {
        // Numbering for the user starts at 1 while the array starts at 0. The array must hold at
        // least ProfileRangeCount records.
        profileEntries << new TViolationsTreeWidgetItems(this, i + 1, &profile[i]);
        rangeSlots << new TViolationsTreeWidgetSlots(this);
    }
    Retranslate();
}

bool TViolationsProfileTree::ExtendedRange() const
{
    return state->options & VialtoDataStruct::OptionExtendedRange;
}

TViolationsTreeWidgetItems *TViolationsProfileTree::EntryOfValue(const QModelIndex &index) const
{
    // Accepts only the value column of a direct child of a top-level entry: a title has no valid
    // parent, and anything deeper has a valid grandparent.
    if (index.column() != valueColumn || !index.parent().isValid() || index.parent().parent().isValid())
        return nullptr;
    return dynamic_cast<TViolationsTreeWidgetItems *>(itemFromIndex(index.parent()));
}

void TViolationsProfileTree::FillTexts()
{
    // The position in each list is the stored number, so 0 is cumulative and 1 is single. Swapping
    // two texts would reverse what the user chooses.
    onceTexts = QStringList{tr("Суммарно"), tr("Разово")};
    sideTexts = QStringList{tr("Ниже порога"), tr("Выше порога")};
    onOffTexts = QStringList{tr("Выключен"), tr("Включен")};
}

void TViolationsProfileTree::Retranslate()
{
    // The lists must be in the new language before RefreshTexts reads them below.
    FillTexts();
    // Listed in the order of Row. The threshold label is chosen from the state's options at this
    // moment, so after that option changes it is correct only once this method has run again.
    const QString rowLabels[TViolationsTreeWidgetItems::RowCount] = {
        tr("Диапазон"),
        tr("Разово/Суммарно"),
        tr("Выше/Ниже порога"),
        tr("Порог") + (ExtendedRange() ? tr(" (-40..+120 °C)") : tr(" (-25..+55 °C)")),
        tr("Длительность до нарушения (1..3000мин, 0-выкл)"),
    };
    for (TViolationsTreeWidgetItems *entry : qAsConst(profileEntries)) {
        for (int row = 0; row < TViolationsTreeWidgetItems::RowCount; ++row) {
            QTreeWidgetItem *item = entry->RowItem(TViolationsTreeWidgetItems::Row(row));
            item->setText(0, rowLabels[row]);
        }
        entry->RefreshTexts();
        // A retranslated title carries the range number alone, without the summary.
        entry->UpdateTitle(false);
    }
}

void TViolationsProfileTree::ShowRanges()
{
    for (TViolationsTreeWidgetItems *entry : qAsConst(profileEntries))
        entry->ShowRange();
}

void TViolationsProfileTree::ApplyRanges()
{
    // Until ShowRanges has run, unedited items hold the zeros from their constructor, and those
    // would be written over the records.
    for (TViolationsTreeWidgetItems *entry : qAsConst(profileEntries))
        entry->ApplyRange();
}

void TViolationsProfileTree::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Only the entries receive these flags; the tree widget passes an entry's disabled state on to
    // its child rows.
    const Qt::ItemFlags flags =
        isEnabled() ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable) : Qt::NoItemFlags;
    for (TViolationsTreeWidgetItems *entry : qAsConst(profileEntries))
        entry->setFlags(flags);
}

double TViolationsProfileTree::MinThreshold() const
{
    // Asked from the rules on each call, so a change of state applies to the next editor opened
    // and the next value clamped.
    return SettingsRules::ThresholdRange(*state).minimum;
}

double TViolationsProfileTree::MaxThreshold() const
{
    return SettingsRules::ThresholdRange(*state).maximum;
}
