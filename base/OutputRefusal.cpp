/*
 * Turns the verdict of OutputTarget::Check into one translated sentence for a dialog; the decision
 * itself is made there, so this text can't disagree with the check.
 */
#include "base/OutputRefusal.h"

#include "base/OutputTarget.h"

#include <QDir>

QString TOutputRefusal::Text(const QString &path, const QStringList &protectedFiles)
{
    using OutputTarget::Refused;
    const OutputTarget::Verdict verdict = OutputTarget::Check(path, protectedFiles);
    const QString shown = QDir::toNativeSeparators(path);
    switch (verdict.why) {
    case Refused::None:
        return QString();
    case Refused::Folder:
        return tr("'%1' - это папка, а не файл").arg(shown);
    case Refused::Device:
        return tr("'%1' - это устройство, а не файл").arg(shown);
    case Refused::Fifo:
        return tr("'%1' - это канал (FIFO), а не файл").arg(shown);
    case Refused::Socket:
        return tr("'%1' - это сокет, а не файл").arg(shown);
    case Refused::NotRegular:
        return tr("'%1' - не обычный файл").arg(shown);
    case Refused::Input:
        // Both names are shown because a link can make the chosen path differ from the protected
        // file it leads to.
        return tr("'%1' - это файл '%2', его нельзя перезаписать")
            .arg(shown, QDir::toNativeSeparators(verdict.input));
    }
    return QString();
}
