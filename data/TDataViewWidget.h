#pragma once

// What the archive download and the reports need from a view of a logger
// image: the archive table (ArcView) and the statistics tree (TStatViewTree).
// The download fills and clears its view only through these operations.

#include "reports/ReportSections.h"
#include "model/ArcStruct.h"

#include <QDateTime>
#include <QWidget>

// The report side (sections, shown span and count) is TReportSection's.
class TDataViewWidget : public QWidget, public TReportSection
{
    Q_OBJECT
public:
    explicit TDataViewWidget(QWidget *parent) : QWidget(parent) {}

    virtual void Clear() = 0;
    // Rebuilds the view from the image; true when at least one block or session was shown.
    virtual bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                             quint32 currentSession) = 0;
};
