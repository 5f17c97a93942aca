// Times the whole report of a full logger (514 blocks, about 62,000 values)
// as the report button and tevrok-vialto-report make it: the PDF report
// (title page, statistics, chart and about 520 pages of archive table)
// against a bare libharu loop drawing the same archive cells, and the text
// report against writing the same lines with a plain text stream, and the
// signed report (a throwaway key in a temporary NSS database, made with
// certutil) against the unsigned one, then the review and approval
// signatures added to it, each against the unsigned report, and the check of
// the report they make. Prints the times, their ratios (targets: at most 2;
// signing at most 1.2; review and approval at most 1.1 each) and what each
// signature adds in bytes (target: at most 64 KB); never fails on speed.

#include "BareLibharu.h"
#include "FullArchive.h"
#include "reports/LoggerFileReports.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>

namespace {
double Ratio(qint64 a, qint64 b)
{
    return double(a) / double(std::max<qint64>(b, 1));
}

constexpr int TextRuns = 5;

// The best of a few runs in microseconds: a text report takes milliseconds.
template <class Write> qint64 BestMicroseconds(Write write)
{
    qint64 best = -1;
    for (int run = 0; run < TextRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!write())
            return -1;
        const qint64 elapsed = timer.nsecsElapsed() / 1000;
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    return best;
}

bool PlainStream(const QStringList &lines, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("Windows-1251"));
    for (const QString &line : lines)
        stream << line << "\r\n";
    stream.flush();
    return true;
}

bool Certutil(const QStringList &arguments)
{
    QProcess process;
    process.start("certutil", arguments);
    process.closeWriteChannel();
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// A key and a self-signed certificate under nickname in the database.
bool AddCertificate(const QString &folder, const QString &nickname)
{
    QFile noise(folder + "/noise");
    if (!noise.open(QIODevice::WriteOnly) || noise.write(QByteArray(64, '\x5a') + nickname.toUtf8()) < 0)
        return false;
    noise.close();
    return Certutil({"-S", "-x", "-n", nickname, "-s", "CN=Bench " + nickname, "-t", ",,", "-v", "12", "-d",
                     "sql:" + folder, "-z", noise.fileName()});
}

// The issuer's, the reviewer's and the approver's keys in a new database without a password.
TSigningIdentity ThrowawayIdentity(const QString &folder)
{
    if (QStandardPaths::findExecutable("certutil").isEmpty())
        return {};
    const QString database = "sql:" + folder;
    if (!Certutil({"-N", "-d", database, "--empty-password"}))
        return {};
    for (const char *nickname : {"bench", "reviewer", "approver"})
        if (!AddCertificate(folder, nickname))
            return {};
    TSigningIdentity identity;
    identity.configured = true;
    identity.nssDatabase = database;
    identity.nickname = "bench";
    return identity;
}

// Review and approval added to the signed report, each timed and weighed
// against the unsigned report, then the check of the three signatures.
bool AddReviewAndApproval(const QString &signedPath, TSigningIdentity identity, qint64 unsignedReport)
{
    QFile file(signedPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf = file.readAll();
    for (const auto &[meaning, nickname] :
         {std::pair{"reviewed", "reviewer"}, std::pair{"approved", "approver"}}) {
        identity.nickname = nickname;
        TReportSigner signer(identity);
        QByteArray signedPdf;
        QElapsedTimer timer;
        timer.start();
        if (!signer.Sign(pdf, meaning, signedPdf)) {
            std::fprintf(stderr, "%s\n", qPrintable(signer.ErrorText()));
            return false;
        }
        const qint64 elapsed = timer.elapsed();
        std::printf("%s signature:        %lld ms, %lld bytes added; ratio %.2f (target: at most 1.1)\n",
                    meaning, elapsed, qint64(signedPdf.size() - pdf.size()),
                    Ratio(unsignedReport + elapsed, unsignedReport));
        pdf = signedPdf;
    }
    // The three self-signed signers trusted by their certificates, as a site lists them.
    TVerifyTrust trust;
    for (const TSignatureInfo &signature : CheckReportSignature(pdf, trust, identity.sequence).signatures)
        trust.trustedCertificates << QString::fromLatin1(signature.certificateSha256);
    QElapsedTimer timer;
    timer.start();
    const TSignatureCheck check = CheckReportSignature(pdf, trust, identity.sequence);
    std::printf("check of the three:        %lld ms (%d signatures, pages since signing %s)\n",
                timer.elapsed(), int(check.signatures.size()),
                check.changedAfterSigning.isEmpty() ? "unchanged" : "changed");
    return true;
}

bool TextReport(const TReportContent &content, const QString &path)
{
    const QByteArray text = TextReportBytes(content.Text());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TLoggerFileImages images;
    if (ReadArchiveFile(FullArchive::Write(dir.path(), 2), images) != LoggerFileError::None) {
        std::fprintf(stderr, "the full archive cannot be read\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const TLoggerFileReport report(images, ReportValues::All, QDateTime::currentDateTime());
    const qint64 sections = timer.elapsed();
    TMakePdf pdf;
    QString failure;
    timer.restart();
    if (!TReportFiles::Write(report.content, pdf, ReportPaths(dir.filePath("pdf.txt")), false, failure)) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const qint64 pdfReport = timer.elapsed();

    // The text report alone: what the button adds to the PDF.
    const qint64 textReport =
        BestMicroseconds([&] { return TextReport(report.content, dir.filePath("text.txt")); });
    const TArchiveCellTexts texts;
    QVector<QStringList> cells;
    for (const ArchiveValue &value : report.values)
        cells << ArchiveRowTexts(value, images.state.model, texts);
    const qint64 bare = BareLibharuTable(cells, dir.filePath("bare.pdf"));
    const QStringList lines = report.content.Text().split('\n');
    const qint64 plain = BestMicroseconds([&] { return PlainStream(lines, dir.filePath("plain.txt")); });
    if (bare < 0 || plain < 0 || textReport < 0)
        return 1;

    std::printf("full report: %d values, %lld-byte PDF, %lld-byte text\n", report.values.size(),
                QFile(dir.filePath("pdf.pdf")).size(), QFile(dir.filePath("text.txt")).size());
    std::printf("sections from the images:  %lld ms\n", sections);
    std::printf("PDF report (TMakePdf):     %lld ms\n", pdfReport);
    std::printf("bare libharu, same cells:  %lld ms (%lld bytes)\n", bare,
                QFile(dir.filePath("bare.pdf")).size());
    std::printf("PDF ratio:                 %.2f (target: at most 2)\n", Ratio(pdfReport, bare));
    std::printf("text report:               %lld us (best of %d)\n", textReport, TextRuns);
    std::printf("plain text stream:         %lld us (%d lines)\n", plain, int(lines.size()));
    std::printf("text ratio:                %.2f (target: at most 2)\n", Ratio(textReport, plain));

    // Both with the text report, as the button writes them.
    QTemporaryDir nss;
    TReportDeployment deployment;
    deployment.signing = ThrowawayIdentity(nss.path());
    if (!deployment.signing.configured) {
        std::printf("signed report:             skipped (certutil from libnss3-tools is missing)\n");
        return 0;
    }
    TMakePdf unsignedPdf(TReportDeployment{});
    TMakePdf signedPdf(deployment);
    // The first signing opens the NSS database: once per program, not per report.
    if (!TReportFiles::Write(report.content, signedPdf, ReportPaths(dir.filePath("warm.txt")), true,
                             failure)) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    timer.restart();
    const bool unsignedWritten = TReportFiles::Write(
        report.content, unsignedPdf, ReportPaths(dir.filePath("unsigned.txt")), true, failure);
    const qint64 unsignedReport = timer.elapsed();
    timer.restart();
    const bool signedWritten = TReportFiles::Write(report.content, signedPdf,
                                                   ReportPaths(dir.filePath("signed.txt")), true, failure);
    const qint64 signedReport = timer.elapsed();
    if (!unsignedWritten || !signedWritten) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const qint64 unsignedSize = QFile(dir.filePath("unsigned.pdf")).size();
    const qint64 signedSize = QFile(dir.filePath("signed.pdf")).size();
    std::printf("unsigned report:           %lld ms (%lld-byte PDF)\n", unsignedReport, unsignedSize);
    std::printf("signed report:             %lld ms (%lld-byte PDF)\n", signedReport, signedSize);
    std::printf("signing ratio:             %.2f (target: at most 1.2)\n",
                Ratio(signedReport, unsignedReport));
    std::printf("signature size growth:     %lld bytes (%.2fx)\n", signedSize - unsignedSize,
                double(signedSize) / double(std::max<qint64>(unsignedSize, 1)));
    return AddReviewAndApproval(dir.filePath("signed.pdf"), deployment.signing, unsignedReport) ? 0 : 1;
}
