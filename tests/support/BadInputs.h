#pragma once

// Header only: the paths no reader of logger files may open, as rows of a
// data table: a folder, a FIFO (whose open would wait for a writer for ever),
// a socket, character devices and a missing file, each with the reason the
// reader gives (Russian, the source language). An unreadable file is left to
// the tools' tests, which run a tool as an unprivileged user: the suite runs
// as root, who reads every file.

#include "HostileTargets.h"

#include <QString>
#include <QtTest>

namespace BadInputs {

enum class Kind
{
    Folder,
    Fifo,
    Socket,
    Device, // the path is the device itself
    Missing,
};

// The rows, with the columns "kind", "device" (the path of a device) and "reason".
inline void AddRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << Kind::Folder << QString() << QString::fromUtf8("папка, а не файл");
    QTest::newRow("FIFO") << Kind::Fifo << QString()
                          << QString::fromUtf8("FIFO (именованный канал), а не файл");
    QTest::newRow("socket") << Kind::Socket << QString() << QString::fromUtf8("сокет, а не файл");
    QTest::newRow("/dev/null") << Kind::Device << "/dev/null" << QString::fromUtf8("устройство, а не файл");
    QTest::newRow("/dev/zero") << Kind::Device << "/dev/zero" << QString::fromUtf8("устройство, а не файл");
    QTest::newRow("missing") << Kind::Missing << QString() << QString::fromUtf8("нет такого файла");
}

// Puts the row's input at path, or gives the device's path; false when it
// cannot be made.
inline bool Make(Kind kind, const QString &device, QString &path)
{
    HostileTargets::Run unused;
    switch (kind) {
    case Kind::Folder:
        return HostileTargets::Make(HostileTargets::Kind::Folder, path, unused);
    case Kind::Fifo:
        return HostileTargets::Make(HostileTargets::Kind::Fifo, path, unused);
    case Kind::Socket:
        return HostileTargets::Make(HostileTargets::Kind::Socket, path, unused);
    case Kind::Device:
        path = device;
        return true;
    case Kind::Missing:
        return true;
    }
    return false;
}

} // namespace BadInputs

Q_DECLARE_METATYPE(BadInputs::Kind)
