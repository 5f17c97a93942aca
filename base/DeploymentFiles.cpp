/*
 * Builds the ordered list of candidate paths, then walks it until one names a file.
 */
#include "base/DeploymentFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList DeploymentFileSearchPaths(const QString &fileName)
{
    QStringList paths;
    // applicationDirPath() needs an application object; without one this candidate is left out.
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    paths << QStringLiteral("/etc/tevrok-vialto/") + fileName;
    const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!userConfig.isEmpty())
        paths << QDir(userConfig).filePath(QStringLiteral("tevrok-vialto/") + fileName);
    return paths;
}

QString FindDeploymentFile(const QString &fileName)
{
    for (const QString &path : DeploymentFileSearchPaths(fileName)) {
        // isFile() is false for a folder of that name, so the search goes on.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
