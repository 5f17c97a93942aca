#pragma once

// Header only: a person signing with their own key, as tevrok-vialto-report
// --sign and tevrok-vialto-library audit --report ask for it: the options that
// name the key, and the deployment's identity with that key and its password.

#include "reports/ReportDeployment.h"
#include "reports/ReportSigning.h"
#include "tools/common/ToolPassword.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QDir>

#include <optional>

namespace PersonSigning {

struct Options
{
    QCommandLineOption nickname{
        "nickname",
        QCoreApplication::translate("ReportTool",
                                    "Сертификат подписи в базе NSS (по умолчанию: единственный с ключом)."),
        "NICK"};
    QCommandLineOption database{
        "nss-database",
        QCoreApplication::translate("ReportTool", "База ключей NSS (по умолчанию своя: sql:~/.pki/nssdb)."),
        "DB"};
    QCommandLineOption passwordStdin{
        "password-stdin",
        QCoreApplication::translate("ReportTool",
                                    "Пароль ключа — первая строка стандартного ввода, а не с терминала.")};
};

// Which key, and where its password comes from.
struct Key
{
    QString nickname;    // empty: the only certificate with a key in the database
    QString nssDatabase; // empty: the user's own, ~/.pki/nssdb
    bool passwordFromStdin = false;
};

// The deployment's identity with the person's key and the password they give
// now (never the deployment's password file); nullopt when there is no
// terminal to ask. prompt: the question at the terminal.
inline std::optional<TSigningIdentity> Identity(const Key &key, const QString &prompt)
{
    const std::optional<QByteArray> password =
        key.passwordFromStdin ? ToolPassword::FromStdin() : ToolPassword::FromTerminal(prompt);
    if (!password)
        return std::nullopt;
    TSigningIdentity identity = LoadReportDeployment().signing;
    identity.nssDatabase = key.nssDatabase.isEmpty() ? PersonalNssDatabase() : key.nssDatabase;
    identity.nickname = key.nickname;
    identity.passwordFile.clear();
    identity.passwordGiven = true;
    identity.password = *password;
    return identity;
}

} // namespace PersonSigning
