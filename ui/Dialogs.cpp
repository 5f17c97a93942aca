/*
 * Supplies the Qt side of the Dialogs interface and the default that callers get. The static
 * helpers of Dialogs ask the current implementation, which the seam starts as the single qtDialogs
 * object here. Calls that show a box or a file dialog block until the user answers, and a
 * cancelled file dialog gives an empty string.
 */
#include "ui/Dialogs.h"

#include <QDir>
#include <QStandardPaths>

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
class QtDialogs final : public Dialogs
{
public:
    void Message(QWidget *parent, Kind kind, const QString &title, const QString &text) override
    {
        switch (kind) {
        case Kind::Warning:
            QMessageBox::warning(parent, title, text);
            break;
        case Kind::Information:
            QMessageBox::information(parent, title, text);
            break;
        case Kind::Critical:
            QMessageBox::critical(parent, title, text);
            break;
        }
    }

    QString OpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    }

    QString SaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter, const QString &defaultSuffix) override
    {
        // A dialog object is used because the static getSaveFileName cannot set a default suffix,
        // which is added to a name typed without one.
        QFileDialog dialog(parent, caption, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }

    bool Question(QWidget *parent, const QString &title, const QString &text) override
    {
        // Any answer but Yes is false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::NoButton) == QMessageBox::Yes;
    }

    bool OpenWithDesktop(const QString &path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

// Must stay above the seam: objects in one source file are constructed in order, and the seam
// takes this one.
QtDialogs qtDialogs;
} // namespace

Seam<Dialogs> Dialogs::seam(qtDialogs);

QString Dialogs::DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The reported folder may not exist on disk, so it is tested before use.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}
