#pragma once

// The "ТЕМП.ПРОФИЛЬ" page of the settings editor for the profile models: one
// expandable entry per range of the settings image's temperature profile,
// whose child rows show and edit the range in place. Works directly on the
// eight ProfileRange records it is given (the settings editor's copy).
//
// Each value row keeps its number in the item's data (ValueRole); the text is
// only its display, so a language switch never changes a range.

#include "model/VialtoDataStruct.h"

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class TViolationsProfileTree;

// One range: the top-level entry and its five rows.
class TViolationsTreeWidgetItems : public QTreeWidgetItem
{
public:
    enum Row
    {
        OnOffRow,
        OnceRow,
        SideRow,
        ThresholdRow,
        MinutesRow,
        RowCount
    };
    static constexpr int ValueRole = Qt::UserRole;

    TViolationsTreeWidgetItems(TViolationsProfileTree *tree, int number, ProfileRange *range);

    // Used by template loading: each sets its row (clamped to the editor's
    // range) and makes it editable; the summary follows at the next ShowRanges.
    void SetThreshold(double threshold);
    void SetDuration(int minutes);
    void SetOnce(int once);
    void SetAbove(int above);

    // Range -> rows, and the title with its summary.
    void ShowRange();
    // Rows -> range; the on/off row is not read (a range is off when its duration is 0).
    void ApplyRange();
    void UpdateTitle(bool withSummary = true);
    void RefreshTexts();

    QTreeWidgetItem *RowItem(Row row) const { return rows[row]; }
    double Threshold() const;
    int Duration() const;
    int Once() const;
    int Above() const;
    ProfileRange *Range() const { return rangeRecord; }

    QTreeWidgetItem *onOffRow;
    QTreeWidgetItem *onceRow;
    QTreeWidgetItem *sideRow;
    QTreeWidgetItem *thresholdRow;
    QTreeWidgetItem *minutesRow;
    QPointer<QCheckBox> onOffEditor;
    QPointer<QComboBox> onceEditor;
    QPointer<QComboBox> sideEditor;

private:
    void SetRowValue(Row row, const QVariant &value);
    void MakeRowsEditable();

    TViolationsProfileTree *tree;
    int number;
    ProfileRange *rangeRecord;
    QTreeWidgetItem *rows[RowCount];
};

// The threshold and duration editors last created for one range.
class TViolationsTreeWidgetSlots : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QPointer<QDoubleSpinBox> thresholdEditor;
    QPointer<QSpinBox> minutesEditor;

public slots:
    void OnDoubleSpinBox_valueChanged(double);
    void OnSpinBox_valueChanged(int);
};

class TViolationsProfileTree_ItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TViolationsProfileTree_ItemDelegate(TViolationsProfileTree *tree);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TViolationsProfileTree *tree;
};

class TViolationsProfileTree : public QTreeWidget
{
    Q_OBJECT
public:
    TViolationsProfileTree(ProfileRange *profile, const VialtoDataStruct::StateStruct *state,
                           QWidget *parent = nullptr);

    void Retranslate();
    void ShowRanges();
    void ApplyRanges();

    TViolationsTreeWidgetItems *Entry(int index) const { return profileEntries.value(index); }
    TViolationsTreeWidgetSlots *RangeSlots(int index) const { return rangeSlots.value(index); }
    // The entry a model index of a value row belongs to, and the row; null for anything else.
    TViolationsTreeWidgetItems *EntryOfValue(const QModelIndex &index) const;

    bool ExtendedRange() const;
    double MinThreshold() const;
    double MaxThreshold() const;

    QStringList onceTexts;
    QStringList sideTexts;
    QStringList onOffTexts;

protected:
    void changeEvent(QEvent *event) override;

private:
    void FillTexts();

    QList<TViolationsTreeWidgetItems *> profileEntries;
    QList<TViolationsTreeWidgetSlots *> rangeSlots;
    const VialtoDataStruct::StateStruct *state;
};
