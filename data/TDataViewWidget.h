#pragma once

// What the archive download and the reports need from a view of a logger
// image: the archive table (ArcView) and the statistics tree (TStatViewTree).
// The download fills and clears its view only through these operations.

#include "model/ArcStruct.h"

#include <QDateTime>
#include <QWidget>

class QTextStream;

class TDataViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TDataViewWidget(QWidget *parent) : QWidget(parent) {}

    virtual void Clear() = 0;
    // Rebuilds the view from the image; true when at least one block or session was shown.
    virtual bool ShowArchive(const VialtoDataStruct::ArcStruct &image, quint32 model,
                             quint32 currentSession) = 0;
    // Appends this view's section to the text report.
    virtual void WriteTextReport(QTextStream &stream) = 0;
    // Invalid when nothing is shown.
    virtual QDateTime FirstShownStart() const = 0;
    virtual QDateTime LastShownEnd() const = 0;
    virtual int ShownValuesCount() const = 0;
};
