#pragma once

// The report's deployment data: the PDF owner password, the company logo,
// the company block text, the signing identity and whom a check trusts. They come from the deploying
// organisation's file "tevrok-vialto-report.ini"; the first one found in this order is used:
//   1. beside the executable,
//   2. /etc/tevrok-vialto/,
//   3. the user's configuration folder (~/.config/tevrok-vialto/).
// The file (UTF-8):
//   [report]
//   owner_password=...          ; empty or missing: a fresh random one per report
//   logo=logo.jpg               ; JPEG, relative to the file's folder; missing: no logo
//   company=Name\nStreet\n...   ; lines separated by \n; missing: no company block
//   [signing]                   ; missing: reports are not signed
//   nss_database=sql:/etc/tevrok-vialto/nssdb
//   nickname=...                ; the signing certificate's nickname in it
//   password_file=...           ; optional: the key's password is its first line
//   location=...                ; optional
//   sequence=key:Текст:Text,... ; optional: the meanings of a report's signatures in
//                               ; their order; missing: authored, reviewed, approved
//   allow_same_signer=true      ; optional: one certificate may sign a report twice
//   [verify]                    ; whom --verify trusts
//   nss_database=sql:...        ; whose trust flags count; missing: that of [signing],
//                               ; without [signing] the system's default
//   trusted_certificates=...    ; SHA-256 (hex) of DER certificates trusted by
//                               ; themselves, separated by commas or blanks
// Relative paths are relative to the file's folder. The password itself
// never stands in this file.
// The report font is not configurable: it is built into the program.

#include "reports/ReportSigning.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TReportDeployment
{
    QByteArray ownerPassword; // empty: RandomOwnerPassword() for each report
    QByteArray logoJpeg;      // empty: no logo
    QString companyText;      // empty: no company block
    QString sourceFile;       // where the values came from; empty for the defaults
    TSigningIdentity signing;
    TVerifyTrust verify;
};

QStringList ReportDeploymentSearchPaths();
// The first existing file of the search paths, or the neutral defaults.
TReportDeployment LoadReportDeployment();
TReportDeployment LoadReportDeploymentFile(const QString &path);

// 20 random letters and digits from the system's random source.
QByteArray RandomOwnerPassword();
