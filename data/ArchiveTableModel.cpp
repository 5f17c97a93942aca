/*
 * Serves a list of archive values to a table view, one row per value, making the cell texts on
 * request. Show() replaces values, headers and text source inside one model reset, so the view
 * never sees a mix of old and new.
 */
#include "data/ArchiveTableModel.h"

void ArchiveTableModel::Show(const QVector<ArchiveValue> &shown, quint32 shownModel,
                             const QStringList &labels)
{
    beginResetModel();
    values = shown;
    model = shownModel;
    headers = labels;
    // Made anew so that the texts follow the current language, like the headers.
    texts = TArchiveCellTexts();
    endResetModel();
}

void ArchiveTableModel::Clear()
{
    Show({}, 0, {});
}

int ArchiveTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children; without headers the values stay held
    // but no row shows.
    return parent.isValid() || headers.isEmpty() ? 0 : values.size();
}

int ArchiveTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant ArchiveTableModel::data(const QModelIndex &index, int role) const
{
    // Checks the row against rowCount(), which keeps the list access below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ArchiveValue &value = values[index.row()];
    if (role == Qt::DisplayRole)
        return ArchiveRowTexts(value, model, texts).value(index.column());
    if (role == ArcValueRole && index.column() == ArcColumn::Temperature)
        return value.celsius;
    if (role == ArcValueRole && index.column() == ArcColumn::Violations)
        return value.violation;
    return QVariant();
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ArchiveTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
