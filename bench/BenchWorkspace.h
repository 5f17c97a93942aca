#pragma once

// The data workspace as the device workspace builds it, for the benchmarks:
// the link on its own thread (idle until a download starts), the logger
// session it fills, and the loading of an ARCHIVE.BIN the way a USB poll does it.

#include "data/TGetDataWidgets.h"
#include "session/LoggerSession.h"
#include "ui/PlatformWindow.h"

struct BenchWorkspace
{
    BenchWorkspace() { data.Retranslate(); }
    // The session's load of the file (read, decode, check, on its worker), then OnShow(false).
    bool LoadUsbArchive(const QString &path);

    LoggerLink link{LoggerLink::Threading::OwnThread};
    LoggerSession session{&link};
    TaskbarProgress progress;
    QStringList storeModes{"all", "violations", "none"};
    TGetDataWidgets data{&session, &progress, &storeModes};
};
