// Times the whole report of a full logger (514 blocks, about 62,000 values)
// as the report button and tevrok-vialto-report make it: the PDF report
// (title page, statistics, chart and about 520 pages of archive table)
// against a bare libharu loop drawing the same archive cells, and the text
// report against writing the same lines with a plain text stream, and the
// signed report (a throwaway key in a temporary NSS database, made with
// certutil) against the unsigned one. Prints the times, their ratios
// (targets: at most 2; signing at most 1.2) and the signature's size growth;
// never fails on speed.

#include "BareLibharu.h"
#include "FullArchive.h"
#include "reports/LoggerFileReports.h"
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

// A key and a self-signed certificate in a new database without a password.
TSigningIdentity ThrowawayIdentity(const QString &folder)
{
    if (QStandardPaths::findExecutable("certutil").isEmpty())
        return {};
    const QString database = "sql:" + folder;
    const auto certutil = [](const QStringList &arguments) {
        QProcess process;
        process.start("certutil", arguments);
        process.closeWriteChannel();
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    QFile noise(folder + "/noise");
    if (!noise.open(QIODevice::WriteOnly) || noise.write(QByteArray(64, '\x5a') + folder.toUtf8()) < 0)
        return {};
    noise.close();
    if (!certutil({"-N", "-d", database, "--empty-password"}) ||
        !certutil({"-S", "-x", "-n", "bench", "-s", "CN=Bench signer", "-t", ",,", "-v", "12", "-d", database,
                   "-z", noise.fileName()}))
        return {};
    TSigningIdentity identity;
    identity.configured = true;
    identity.nssDatabase = database;
    identity.nickname = "bench";
    return identity;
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
    return 0;
}
