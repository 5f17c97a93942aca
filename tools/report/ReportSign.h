#pragma once

// tevrok-vialto-report --sign: a person adds their signature (review,
// approval) to an issued report, with their own key, asked for its password.

#include "tools/common/PersonSigning.h"

#include <QString>

namespace ReportSign {

struct Request
{
    QString pdfPath;
    QString meaning; // a key of the deployment's sequence
    PersonSigning::Key key;
    // Non-empty: the library that recorded the report when it was issued records the
    // signature before the signed file replaces the report.
    QString libraryUri;
};

// The signature added as an incremental update, the file replaced whole;
// exit codes of ToolExit: Refused when the report or the signer is refused
// (out of sequence, wrong password, no such certificate), WriteFailed when
// the file cannot be replaced; with a library, ReportVerify::NotFromLibrary
// when it never recorded the report and LibraryUnavailable when it cannot be
// opened or written (the file is then left as it was).
int Run(const Request &request);

} // namespace ReportSign
