// tevrok-vialto-report: writes the text report and the protected PDF report
// of a USB logger's ARCHIVE.BIN, with the code of the application's report
// button (signed when the deployment names a signing identity), and
// optionally the measurements as CSV; or checks a signed report. Exit codes:
// 0 reports written (or the check holds); 1 refused file; 2 usage; 3 a report
// could not be written, or its target is refused; 4-8 and 10 the check failed
// (ReportVerify.h); 9 the library cannot be opened or written.

#include "ReportSign.h"
#include "ReportVerify.h"
#include "base/OutputTarget.h"
#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "reports/LoggerFileReports.h"
#include "reports/TMakePdf.h"
#include "tools/common/LibraryLedger.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"
#include "tools/common/ToolLanguage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <memory>
#include <optional>

namespace {
// Two cases get a text of their own, a file that cannot be opened and a file that holds only a
// header; the rest is left to LoggerFileRefusalReason. images may be only partly filled here,
// since the read has failed.
QString RefusedText(LoggerFileError error, const TLoggerFileImages &images, const QString &path)
{
    if (error == LoggerFileError::CannotOpen) {
        // The file is opened again just to obtain the system's reason, which the LoggerFileError
        // value does not carry.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QCoreApplication::translate("LoggerFile", "не читается: %1").arg(file.errorString());
    }
    // The size is capped while still 64 bits wide, then narrowed to int. A file of several
    // gigabytes becomes the limit plus one, which still reads as over the limit and cannot
    // overflow.
    const int size = int(qMin<qint64>(QFileInfo(path).size(), LoggerFile::SavedNfcMaxFileSize + 1));
    // A model of 0 means no header was recognised, so its header size is not asked for. A file at
    // least as long as its model's header, yet too short, has a header but no complete archive.
    if (error == LoggerFileError::TooShort && images.header.model != 0 &&
        size >= LoggerFile::HeaderSize(images.header.model))
        return QCoreApplication::translate("ReportTool",
                                           "нет архива: %1 байт — это только заголовок (SETTINGS.BIN?)")
            .arg(size);
    return LoggerFileRefusalReason(error, images.header, size);
}

// The logger file stored as an import, then the library's head for the report to print.
std::optional<Library::DownloadSummary> StoreInLibrary(Library::LoggerLibrary &library,
                                                       const QString &loggerFile, TReportInput &input,
                                                       QString &error)
{
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(loggerFile).lastModified(), fileTime);
    const std::optional<qint64> id =
        library.StoreDownload(LoggerFileBytes(loggerFile), Library::AuditKind::Import, error, fileTime);
    // Each step runs only if the one before gave a value, so error holds the reason of the step
    // that failed. The head is read last and therefore covers whatever the store added to the
    // audit trail.
    std::optional<Library::DownloadSummary> download = id ? library.Download(*id, error) : std::nullopt;
    const std::optional<Library::ChainHead> head = download ? library.Head(error) : std::nullopt;
    if (!head)
        return std::nullopt;
    // The head becomes part of the report's input, so this must happen before the reports are
    // written. A later --verify with the library looks for the printed head again.
    input.libraryHead = head->Text();
    return download;
}

// The first output the run may not write, in one line: each output is
// checked against the inputs, the library's files and the other outputs.
QString TargetRefusal(const QStringList &outputs, const QStringList &protectedFiles)
{
    for (const QString &output : outputs) {
        QStringList others = outputs;
        // removeOne takes out a single entry, so a duplicate stays in the list. With outputs
        // a.pdf, a.txt and a CSV also named a.txt, checking a.txt still compares it with the other
        // a.txt.
        others.removeOne(output);
        const QString refusal = OutputTarget::Refusal(output, protectedFiles + others);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// Called only after the file at that path has been written, so a path on standard output names a
// finished output.
void PrintPath(const QString &path)
{
    std::printf("%s\n", qUtf8Printable(ToolFiles::Printable(QDir::toNativeSeparators(path))));
}
} // namespace

// Help, version, --verify and --sign each return early; what follows is the report run. That run
// goes from cheap checks to lasting effects: arguments, logger file, output targets, import into
// the library, reports, CSV. Keep this order, since a refusal at one stage relies on the later
// ones not having started.
int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-report");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    // Must come before the parser is filled: the description and option texts below are translated
    // at the moment they are built.
    ToolLanguage::Install();
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "ReportTool",
        "Пишет в DIR текстовый отчёт и защищённый отчёт PDF по ARCHIVE.BIN логгера Tevrok-Vialto\n"
        "(логгера USB или загрузки NFC, сохранённой программой), как кнопка отчёта программы,\n"
        "и по желанию измерения в CSV. Последняя строка говорит, подписан ли отчёт PDF.\n"
        "С --verify вместо этого проверяет подпись отчёта PDF и его текстовый отчёт.\n"
        "Отчёт или CSV никогда не пишется поверх файла логгера, файлов библиотеки, другого\n"
        "вывода того же запуска, папки, устройства, FIFO или сокета. С --library каждый вывод\n"
        "записывается в библиотеку до того, как он написан.\n"
        "Код выхода 0: отчёты написаны или проверка прошла; 1: файл отклонён или не читается;\n"
        "2: ошибка в командной строке; 3: отчёт не записан (или не подписан), или его место\n"
        "отклонено; 4: PDF не подписан; 5: подпись недействительна; 6: после подписи добавлены\n"
        "байты; 7: текстового отчёта нет, или он не тот, что назван в PDF; 8: в указанной\n"
        "библиотеке нет записи об отчёте; 9: указанную библиотеку не открыть или в неё не\n"
        "записать; 10: подпись, которой это место не доверяет, или выданная не программой;\n"
        "11: подписи не в порядке последовательности подписей или один подписант дважды;\n"
        "12: после первой подписи изменена страница, а не только добавлена подпись.\n"
        "С --sign добавляет к выданному отчёту подпись со смыслом --meaning ключом из своей базы\n"
        "NSS; пароль ключа спрашивается при каждой подписи."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption outOption(
        "out", QCoreApplication::translate("ReportTool", "Папка для отчётов (она должна существовать)."),
        "DIR");
    const QCommandLineOption langOption(
        "lang", QCoreApplication::translate("ReportTool", "Язык отчётов: ru (по умолчанию) или en."), "ru|en",
        "ru");
    const QCommandLineOption valuesOption(
        "values",
        QCoreApplication::translate("ReportTool",
                                    "Значения в отчёте: all (все, по умолчанию), violations (с "
                                    "нарушением; логгеры с тревогой и профилем) или none (без них)."),
        "all|violations|none", "all");
    const QCommandLineOption pdfOnlyOption(
        "pdf-only", QCoreApplication::translate("ReportTool", "Писать только отчёт PDF."));
    const QCommandLineOption csvOption(
        "csv", QCoreApplication::translate("ReportTool", "Также записать измерения в CSV в FILE."), "FILE");
    const QCommandLineOption verifyOption(
        "verify",
        QCoreApplication::translate(
            "ReportTool", "Проверить подпись REPORT.pdf и что REPORT.txt (по умолчанию рядом с ним) — "
                          "названный в нём текстовый отчёт; тогда аргументы — REPORT.pdf [REPORT.txt]."));
    const QCommandLineOption libraryOption(
        "library",
        QCoreApplication::translate(
            "ReportTool",
            "Библиотека логгеров (sqlite:PATH или URI PostgreSQL): в неё записываются файл "
            "логгера и написанные отчёты, с --sign — подпись до того, как файл заменён; с --verify "
            "также проверить, что она записала отчёт."),
        "URI");
    const QCommandLineOption signOption(
        "sign", QCoreApplication::translate(
                    "ReportTool", "Подписать выданный отчёт REPORT.pdf своим ключом (проверка, утверждение); "
                                  "тогда аргумент — REPORT.pdf, и нужен --meaning."));
    const QCommandLineOption meaningOption(
        "meaning",
        QCoreApplication::translate("ReportTool",
                                    "Смысл подписи из последовательности подписей (по умолчанию authored, "
                                    "reviewed, approved); допускается только следующая."),
        "MEANING");
    // The same object supplies the options to the parser and the keys to read them back for
    // --sign.
    const PersonSigning::Options person;
    parser.addOptions({outOption, langOption, valuesOption, pdfOnlyOption, csvOption, verifyOption,
                       libraryOption, signOption, meaningOption, person.nickname, person.database,
                       person.passwordStdin});
    parser.addPositionalArgument("ARCHIVE.BIN", QCoreApplication::translate("ReportTool", "Файл логгера."));

    // parse() only reports an error, whereas process() would end the program itself with its own
    // exit code. That is why --help and --version are handled by hand below.
    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser.errorText());
    // Tested before the arguments are counted, so --help works without a logger file.
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tevrok-vialto-report %s\n", TEVROK_VERSION);
        return ToolExit::Good;
    }
    const QStringList positional = parser.positionalArguments();
    // Tested before --sign: with both options given, the report is only verified and nothing is
    // signed.
    if (parser.isSet(verifyOption)) {
        if (positional.isEmpty() || positional.size() > 2)
            return ToolExit::Usage(QCoreApplication::translate(
                "ReportTool", "--verify принимает REPORT.pdf и, по желанию, REPORT.txt"));
        // value(1) is an empty string when only the PDF is named, which makes Run look for the
        // text report beside it. Without --library the URI is empty too, and the library check is
        // skipped.
        return ReportVerify::Run(positional[0], positional.value(1), parser.value(libraryOption));
    }
    if (parser.isSet(signOption)) {
        if (positional.size() != 1)
            return ToolExit::Usage(
                QCoreApplication::translate("ReportTool", "--sign принимает один REPORT.pdf"));
        if (!parser.isSet(meaningOption))
            return ToolExit::Usage(QCoreApplication::translate("ReportTool", "--sign нужен --meaning"));
        // The values fill Request by position: path, meaning, key, library URI. Several are plain
        // strings, so reordering the fields of the struct would still compile and swap them
        // silently.
        return ReportSign::Run({positional[0],
                                parser.value(meaningOption),
                                {parser.value(person.nickname), parser.value(person.database),
                                 parser.isSet(person.passwordStdin)},
                                parser.value(libraryOption)});
    }
    if (positional.size() != 1)
        return ToolExit::Usage(QCoreApplication::translate("ReportTool", "нужен ровно один файл логгера"));
    if (!parser.isSet(outOption))
        return ToolExit::Usage(QCoreApplication::translate("ReportTool", "нужен --out DIR"));
    const QString outDir = parser.value(outOption);
    // A bad output folder is a usage error and is found before the logger file is read.
    if (const QString refusal = ToolFiles::FolderRefusal(outDir); !refusal.isEmpty())
        return ToolExit::Usage(refusal);
    const QString lang = parser.value(langOption);
    if (lang != "ru" && lang != "en")
        return ToolExit::Usage(
            QCoreApplication::translate("ReportTool", "нет отчётов на языке \"%1\"").arg(lang));
    // One table both lists the accepted words and maps them to values. QMap::value would return a
    // default for an unknown word, so the contains test has to come before the lookup further
    // down.
    const QMap<QString, ReportValues> choices{
        {"all", ReportValues::All}, {"violations", ReportValues::Violations}, {"none", ReportValues::None}};
    if (!choices.contains(parser.value(valuesOption)))
        return ToolExit::Usage(QCoreApplication::translate(
                                   "ReportTool", "--values принимает all, violations или none, а не \"%1\"")
                                   .arg(parser.value(valuesOption)));

    const QString path = parser.positionalArguments().first();
    // A FIFO or a device would block the read or give it no end.
    if (const QString refusal = LoggerFileReadRefusal(path); !refusal.isEmpty())
        return ToolExit::FileFailed(ToolExit::Refused, path, refusal);
    TLoggerFileImages images;
    const LoggerFileError error = ReadArchiveFile(path, images);
    if (error != LoggerFileError::None)
        return ToolExit::FileFailed(ToolExit::Refused, path, RefusedText(error, images, path));
    const ReportValues choice = choices.value(parser.value(valuesOption));
    // This can only be tested once the file is read, because the model comes from the logger's own
    // state. It counts as a usage error: the file is good, but the chosen --values does not fit
    // it.
    if (choice == ReportValues::Violations &&
        !IsModelIn(images.state.model, AlarmModelsMask | ProfileModelsMask))
        return ToolExit::Usage(
            QCoreApplication::translate("ReportTool", "%1: логгер модели %2 не записывает нарушений")
                .arg(path)
                .arg(images.state.model));

    // The reports are in the language of --lang, the messages in the user's.
    ToolLanguage::Use(lang == "en");
    TLoggerFileReport report(images, choice, SystemClock::Now());
    // Switched back at once, so that the refusals and library errors below are in the user's
    // language. The reports' language is set again just around the write.
    ToolLanguage::Use(!ToolLanguage::UserReadsRussian());
    // The report's default name plus ".txt" in the output folder is the base from which
    // ReportPaths gives both the PDF and the text path.
    const TReportPaths paths = ReportPaths(QDir(outDir).filePath(report.content.DefaultName() + ".txt"));
    const bool withText = !parser.isSet(pdfOnlyOption);
    const QString csv = parser.value(csvOption);
    QString failure;
    std::unique_ptr<Library::LoggerLibrary> library;
    if (parser.isSet(libraryOption)) {
        // Opened without ExistingOnly, unlike in --verify. It comes after the logger file has been
        // accepted, so a refused file does not touch the library, and before the target check,
        // which needs the library's own files.
        library = Library::LoggerLibrary::Open(parser.value(libraryOption), failure);
        if (!library)
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
    }
    QStringList outputs{paths.pdf};
    if (withText)
        outputs << paths.text;
    if (!csv.isEmpty())
        outputs << csv;
    const QStringList protectedFiles = QStringList{path} + (library ? library->OwnFiles() : QStringList());
    // Targets are checked before StoreInLibrary, so a refused target leaves no import recorded for
    // a run that writes nothing.
    if (const QString refusal = TargetRefusal(outputs, protectedFiles); !refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);

    // Declared after library, so it is destroyed first; the ledger is built on that library and
    // must not outlive it.
    std::unique_ptr<LibraryLedgers::LibraryLedger> ledger;
    if (library) {
        const std::optional<Library::DownloadSummary> download =
            StoreInLibrary(*library, path, report.input, failure);
        if (!download)
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
        // The choices that shaped the reports go to the ledger along with the download they were
        // made from.
        ledger = std::make_unique<LibraryLedgers::LibraryLedger>(
            *library, *download,
            QJsonObject{{"values", parser.value(valuesOption)}, {"lang", lang}, {"pdfOnly", !withText}});
    }
    TMakePdf pdf;
    QString signer;
    ToolLanguage::Use(lang == "en");
    // The guard hands over the protected files again and the ledger, which is null without
    // --library. The signer's name comes back through the pointer and is used for the last line of
    // output.
    const bool written = TReportFiles::Write(report.content, pdf, paths, withText, failure, &signer,
                                             TReportGuard{protectedFiles, ledger.get()});
    ToolLanguage::Use(!ToolLanguage::UserReadsRussian());
    // issueFailed separates the two causes of a failed write: the library could not record the
    // output (9), or a file could not be written (3). The ledger exists only with --library, hence
    // the test for null first.
    if (!written)
        return ToolExit::Fail(ledger && ledger->issueFailed ? ReportVerify::LibraryUnavailable
                                                            : ToolExit::WriteFailed,
                              failure);
    PrintPath(paths.pdf);
    if (withText)
        PrintPath(paths.text);
    if (!csv.isEmpty()) {
        // The CSV comes last, so if it fails the reports are already in place and their paths
        // printed, though the exit code tells of the failure.
        const QByteArray values = MeasurementsCsv(report.values, images.settings, images.state.model);
        // Recorded first, written second: if the library cannot take the record, no CSV appears
        // that it does not know of.
        if (ledger && !ledger->IssueCsv(csv, values, failure))
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
        QString reason;
        if (!DurableFile::Write(csv, values, DurableFile::NoSync, &reason)) {
            // The library already holds the record of this CSV, so the failed write is reported to
            // the ledger as well, under the same absolute path.
            if (ledger)
                ledger->OutputFailed({LibraryLedgers::Absolute(csv)}, csv, reason);
            return ToolExit::FileFailed(
                ToolExit::WriteFailed, csv,
                QCoreApplication::translate("ReportTool", "не записать: %1").arg(reason));
        }
        PrintPath(csv);
    }
    std::printf("%s\n", qUtf8Printable(TReportFiles::SigningText(signer)));
    return ToolExit::Good;
}
