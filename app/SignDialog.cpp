/*
 * Collects a certificate nickname and key password, and runs the external program that signs with
 * them. SignDialog offers nicknames read from certutil in the background, while its editable field
 * also takes a typed one. SigningProgram passes the choice on as arguments and the password
 * through standard input, then reduces the exit status and output to one Finished signal.
 */
#include "app/SignDialog.h"

#include "reports/ReportSigning.h"
#include "ui/Styles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

SignDialog::SignDialog(const QString &document, const QString &documentTip, const QString &meaning,
                       const QString &meaningText, QWidget *parent)
    : QDialog(parent), identityCombo(new QComboBox(this)), passwordEdit(new QLineEdit(this))
{
    setObjectName("signDialog");
    setWindowTitle(tr("Подпись"));
    identityCombo->setObjectName("signIdentity");
    identityCombo->setEditable(true);
    identityCombo->lineEdit()->setPlaceholderText(tr("единственный сертификат с ключом"));
    passwordEdit->setObjectName("signPassword");
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto *documentLabel = new QLabel(document, this);
    documentLabel->setToolTip(documentTip);
    auto *meaningLabel = new QLabel(QStringLiteral("%1 (%2)").arg(meaningText, meaning), this);
    meaningLabel->setObjectName("signMeaning");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("ПОДПИСАТЬ"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName("signConfirm");
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("ОТМЕНА"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("Документ:"), documentLabel);
    form->addRow(tr("Подпись:"), meaningLabel);
    form->addRow(tr("Сертификат:"), identityCombo);
    form->addRow(tr("Пароль ключа:"), passwordEdit);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The password is never kept once the dialog is done with.
    connect(this, &QDialog::finished, passwordEdit, &QLineEdit::clear, Qt::QueuedConnection);
    listCertificates();
}

// May be empty; Start then leaves out --nickname.
QString SignDialog::Nickname() const
{
    return identityCombo->currentText().trimmed();
}

// Read it in a slot on the dialog's closing signals or sooner: the queued clear empties the field
// once control is back in the event loop.
QByteArray SignDialog::Password() const
{
    return passwordEdit->text().toUtf8();
}

void SignDialog::listCertificates()
{
    // Without certutil the list stays empty and the nickname has to be typed.
    const QString certutil = QStandardPaths::findExecutable(QStringLiteral("certutil"));
    if (certutil.isEmpty())
        return;
    // "u" among a certificate's trust flags: its key is in the database.
    connect(&lister, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this] {
        // The nickname may hold spaces, so the flags are matched from the line's end: "My Key
        // u,u,u" yields "My Key", while "Some CA   CT,C,C" has no u in its first group and is
        // passed over.
        static const QRegularExpression withKey(QStringLiteral("^(.*\\S)\\s+\\S*u\\S*,\\S*,\\S*$"));
        for (const QString &line : QString::fromLocal8Bit(lister.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch match = withKey.match(line.trimmed());
            if (match.hasMatch() && identityCombo->findText(match.captured(1)) < 0)
                identityCombo->addItem(match.captured(1));
        }
    });
    lister.start(certutil, {QStringLiteral("-L"), QStringLiteral("-d"), PersonalNssDatabase()});
}

SigningProgram::SigningProgram(QObject *parent) : QObject(parent)
{
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
                // Only the program's own line: the signing library may add one of its own at exit.
                const QString err = QString::fromUtf8(process.readAllStandardError()).section('\n', 0, 0);
                // A crash counts as failure whatever the code says.
                const bool signedOk = status == QProcess::NormalExit && code == 0;
                // A failure drops the text up to the first ": ", so "sign: key: bad" becomes "key:
                // bad"; a line without that separator gives an empty text.
                emit Finished(signedOk, signedOk ? out : err.section(QStringLiteral(": "), 1));
            });
    // QProcess sends no finished signal when the program could not start, so that case is reported
    // here. Other errors are left out, because a crash also raises finished and would be told
    // twice.
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit Finished(false, process.errorString());
    });
}

// The copy beside the application wins over one on the PATH.
QString SigningProgram::Locate(const QString &name)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable(name);
}

// One process member serves every run, so the earlier run must have ended before the next Start.
void SigningProgram::Start(const QString &name, QStringList arguments, const QString &nickname,
                           QByteArray password)
{
    arguments << QStringLiteral("--password-stdin");
    if (!nickname.isEmpty())
        arguments << QStringLiteral("--nickname") << nickname;
    const QString program = Locate(name);
    if (program.isEmpty()) {
        // Emitted before Start returns, so the caller must be connected beforehand.
        emit Finished(false, tr("программа %1 не найдена").arg(name));
        return;
    }
    process.start(program, arguments);
    // QProcess buffers this until the program is up. The newline ends the password, and closing
    // the channel after it gives the reader its end of input.
    process.write(password + '\n');
    process.closeWriteChannel();
    password.fill('\0');
}
