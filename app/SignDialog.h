#pragma once

// Review or approval of a recorded report from the window: the next meaning
// of the sequence, the person's certificate (those with a key in their own
// NSS database) and the key's password, asked for at every signing. The
// signing itself runs in tevrok-vialto-report: NSS opens one database per
// process, and the window's may be the deployment's.

#include <QDialog>
#include <QProcess>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SignDialog : public QDialog
{
    Q_OBJECT
public:
    // meaning: the key of the next signature; meaningText: its name in the window's language.
    SignDialog(const QString &pdfPath, const QString &meaning, const QString &meaningText, QWidget *parent);

    QString Nickname() const;
    QByteArray Password() const;

private:
    // Fills the certificates from certutil's list, when there is one; typing a nickname stays possible.
    void listCertificates();

    QComboBox *identityCombo;
    QLineEdit *passwordEdit;
    QProcess lister;
};

// Runs tevrok-vialto-report --sign for one report and tells its one line.
class ReportSigning : public QObject
{
    Q_OBJECT
public:
    explicit ReportSigning(QObject *parent = nullptr);

    bool Running() const { return process.state() != QProcess::NotRunning; }
    // The password goes to the program's standard input, never to its arguments.
    void Start(const QString &pdfPath, const QString &meaning, const QString &nickname, QByteArray password,
               const QString &libraryUri);
    // The report program beside the window's, else on the PATH; empty when there is none.
    static QString Program();

signals:
    // signedOk: the report carries the signature; said: the program's line.
    void Finished(bool signedOk, const QString &said);

private:
    QProcess process;
};
