#pragma once

// tevrok-vialto-report --verify: the signature of a PDF report and the text
// report it names, in a few lines on standard output.

#include <QString>

namespace ReportVerify {
// Exit codes beside the tool's common ones (0 good, 1 unreadable file, 2 usage).
constexpr int NotSigned = 4;
constexpr int InvalidSignature = 5; // changed after signing, or a broken signature
constexpr int NotWholeDocument = 6; // bytes were added after the signature
constexpr int TextMismatch = 7;     // the text report is missing or not the one printed

// textPath empty: the PDF's name with ".txt", when that file exists.
int Run(const QString &pdfPath, const QString &textPath);
} // namespace ReportVerify
