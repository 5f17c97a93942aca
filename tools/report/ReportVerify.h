#pragma once

// tevrok-vialto-report --verify: the signature of a PDF report and the text
// report it names, in a few lines on standard output.

#include <QString>

namespace ReportVerify {
// Exit codes beside the tool's common ones (0 good, 1 unreadable file, 2 usage).
// When several checks fail, the first in the order 4, 5, 6, 10, 11, 12, 7, 8, 9 gives the code.
constexpr int NotSigned = 4;
constexpr int InvalidSignature = 5;   // changed after signing, or a broken signature
constexpr int NotWholeDocument = 6;   // bytes were added after the signature
constexpr int TextMismatch = 7;       // the text report is missing or not the one printed
constexpr int NotFromLibrary = 8;     // the library named has no record of it, or lost the head it printed
constexpr int LibraryUnavailable = 9; // the logger library named cannot be opened or read
// A valid signature by a signer the site does not trust, or one the program did not make.
constexpr int ForeignSignature = 10;
// Signatures out of the order of the deployment's sequence, or one signer twice.
constexpr int OutOfSequence = 11;
// A page changed after the first signature: a later revision did more than add a signature.
constexpr int ChangedAfterSigning = 12;

// textPath empty: the PDF's name with ".txt", when that file exists. The
// signers are trusted as the deployment file's [verify] group says. With a
// library URI, also whether that library recorded the report and still holds
// the audit head the report printed.
int Run(const QString &pdfPath, const QString &textPath, const QString &libraryUri);
} // namespace ReportVerify
