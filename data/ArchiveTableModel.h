#pragma once

// The archive table's rows, read from the decoded values themselves: a cell's
// text is made when the view asks for it, so that a full archive (about 62,000
// values) costs one value list rather than a quarter of a million items.

#include "reports/ReportSections.h"
#include "model/ArchiveValues.h"

#include <QAbstractTableModel>

namespace ArcColumn {
constexpr int Session = 0;
constexpr int Time = 1;
constexpr int Temperature = 2;
constexpr int Violations = 3; // alarm and profile models only
} // namespace ArcColumn

// The temperature and violation cells also give their values under this role:
// the temperature in degC, and whether the value violates a threshold or a
// profile range (the texts carry flags and follow the language).
constexpr int ArcValueRole = Qt::UserRole + 1;

class ArchiveTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the values under the headers, one column each; without headers, nothing at all.
    // The cell texts are those of the language at this call, as the headers are.
    void Show(const QVector<ArchiveValue> &values, quint32 model, const QStringList &headers);
    void Clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVector<ArchiveValue> values;
    quint32 model = 0;
    QStringList headers;
    TArchiveCellTexts texts;
};
