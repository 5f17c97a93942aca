#pragma once

// The settings as text: the key=value lines of SETTINGS.TXT, which a USB
// logger applies after it is unplugged, and the attributes of a template
// (*.tpl), which hold the same keys in the same order. Pure functions of the
// settings record, so that tests can compare their bytes.

#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

namespace SettingsFile {

using Entry = QPair<QString, QString>;
using Entries = QVector<Entry>;

// Temperatures in general notation: six significant digits, no trailing
// zeros, a point whatever the desktop's locale (25.5, -40, 8.1).
QString Temperature(double value);

// The text without control characters (CR, LF, tabs and the rest), so that
// an owner text cannot start a line of its own.
QString WithoutControlCharacters(const QString &text);

// The editable values of a logger model in file order: the storage mode and
// the alarm or profile values, then the common values; none for the
// thermometer or a code without a model.
Entries SettingsEntries(const VialtoDataStruct::SettingsStruct::TSettings &record, quint32 model);
// The five calibration and serial-number lines of service mode.
Entries FactoryEntries(const TManufactureSettings &factory);

// "KEY=VALUE" lines ended by CR LF, in Windows-1251: the bytes the logger reads.
QByteArray FileBytes(const Entries &entries);
// Every key whose value differs from before to after: {"KEY": ["old", "new"]}.
QJsonObject Changes(const Entries &before, const Entries &after);

// The storage-mode command: exactly these five bytes, no line end.
QByteArray StorageCommand();

// A template is a few kilobytes; a file far larger is no template and is not read whole.
constexpr qint64 MaxTemplateBytes = 1 << 20;

// A template: an empty element named by the model, carrying the entries as attributes.
QByteArray TemplateBytes(const QString &modelName, const Entries &entries);

struct ParsedTemplate
{
    QString modelName;             // the element's name
    QMap<QString, QString> values; // attributes; a later element overrides an earlier one
};
// Empty when the text is not well-formed XML or holds no element.
std::optional<ParsedTemplate> ParseTemplate(const QByteArray &bytes);

} // namespace SettingsFile
