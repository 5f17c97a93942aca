#pragma once

// Why the window will not write a file the user chose (OutputTarget.h): the
// one translated line every save and report dialog shows.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class TOutputRefusal
{
    Q_DECLARE_TR_FUNCTIONS(TOutputRefusal)

public:
    // Empty when path may take the file; protectedFiles: files no output may replace.
    static QString Text(const QString &path, const QStringList &protectedFiles);
};
