#pragma once

// A signature by the person at the window (a report's review or approval,
// the audit trail's review): what is signed and with which meaning, the
// person's certificate (those with a key in their own NSS database) and the
// key's password, asked for at every signing. The signing itself runs in the
// command-line program that does it: NSS opens one database per process, and
// the window's may be the deployment's.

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
    // document: what is signed (its path or folder in a tooltip); meaning: the
    // signature's key; meaningText: its name in the window's language.
    SignDialog(const QString &document, const QString &documentTip, const QString &meaning,
               const QString &meaningText, QWidget *parent);

    QString Nickname() const;
    QByteArray Password() const;

private:
    // Fills the certificates from certutil's list, when there is one; typing a nickname stays possible.
    void listCertificates();

    QComboBox *identityCombo;
    QLineEdit *passwordEdit;
    QProcess lister;
};

// Runs a program that signs with the person's key and tells its line.
class SigningProgram : public QObject
{
    Q_OBJECT
public:
    explicit SigningProgram(QObject *parent = nullptr);

    bool Running() const { return process.state() != QProcess::NotRunning; }
    // name: the program's file name; nickname: empty for the only certificate
    // with a key. The password goes to its standard input, never to its arguments.
    void Start(const QString &name, QStringList arguments, const QString &nickname, QByteArray password);
    // The program beside the window's, else on the PATH; empty when there is none.
    static QString Locate(const QString &name);

signals:
    // signedOk: the report carries the signature; said: the program's line.
    void Finished(bool signedOk, const QString &said);

private:
    QProcess process;
};
