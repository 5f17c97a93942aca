#include "BenchWorkspace.h"

bool BenchWorkspace::LoadUsbArchive(const QString &path)
{
    QString reason;
    if (session.OpenFile(path, reason) != LoggerFileError::None)
        return false;
    data.OnShow(false);
    return true;
}
