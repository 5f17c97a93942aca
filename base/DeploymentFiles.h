#pragma once

// Where a deploying organisation's files (tevrok-vialto-report.ini,
// tevrok-vialto.ini) are looked for; the first one found is used:
//   1. beside the executable,
//   2. /etc/tevrok-vialto/,
//   3. the user's configuration folder (~/.config/tevrok-vialto/).

#include <QString>
#include <QStringList>

QStringList DeploymentFileSearchPaths(const QString &fileName);
// The first existing one; empty when there is none.
QString FindDeploymentFile(const QString &fileName);
