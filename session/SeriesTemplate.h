#pragma once

// A template checked before a series touches any logger: every value present,
// readable and within its limits, no attribute the model does not have, and a
// model a series can configure. Where the editor quietly takes what parses,
// a series writes the same values into many loggers, so every problem is named.

#include "link/LinkWorker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SeriesTemplate {

struct Checked
{
    quint32 model = 0;         // of the template's element name
    SettingsRecord settings{}; // the values to write; the time zone is set at each write
    QString sha256;            // hex, of the template's bytes
    QStringList problems;      // in the user's language; none: the series may start

    bool Usable() const { return problems.isEmpty(); }
};

// A template file's bytes.
Checked Check(const QByteArray &bytes);
// The template file at path, read when it is a regular file of at most
// SettingsFile::MaxTemplateBytes; otherwise why not is its one problem.
Checked CheckFile(const QString &path);
// The editor's values for the model, as SAVE TEMPLATE would write them.
Checked FromEditor(const SettingsRecord &edited, quint32 model);

// Why a logger in this state cannot take the template (another kind of
// logger, a threshold outside its sensor's range); empty when it can.
QString Misfit(const Checked &checked, const VialtoDataStruct::StateStruct &state);

} // namespace SeriesTemplate
