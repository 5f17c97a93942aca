// What the command-line tools say about bad input, in the user's language:
// one line on stderr naming the file and the reason, and the exit code. The
// same bad inputs go to every tool that reads logger files, and those that are
// no regular file (or none at all) to the configuration tool's template, under
// a Russian and two English locales.

#include "HostileTargets.h"
#include "LoggerFixtures.h"
#include "ToolProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
enum class Input
{
    None, // a usage error: nothing is named
    Foreign,
    Folder,
    Fifo,
    Socket,
    Device,
    Unreadable,
    Missing,
    TooShort,
    BadCrc,
};

struct Tool
{
    const char *name;
    QString program;
    QStringList (*arguments)(const QString &file, const QString &work);
    int refusedCode = 1;
    // false: its file is a template, refused here only when missing, unreadable or no regular file.
    bool readsLoggerFiles = true;
};

QVector<Tool> Tools()
{
    return {{"tevrok-vialto-report", REPORT_PROGRAM,
             [](const QString &file, const QString &work) {
                 return QStringList{file, "--out", work};
             }},
            {"tevrok-vialto-inspect", INSPECT_PROGRAM,
             [](const QString &file, const QString &) { return QStringList{file}; }},
            {"tevrok-vialto-library", LIBRARY_PROGRAM,
             [](const QString &file, const QString &work) {
                 return QStringList{"import", "--library", "sqlite:" + work + "/library.sqlite", file};
             }},
            // An unusable template is a usage error: nothing was done yet.
            {"tevrok-vialto-configure", CONFIGURE_PROGRAM,
             [](const QString &file, const QString &work) {
                 return QStringList{"--template", file, "--library", "sqlite:" + work + "/library.sqlite"};
             },
             2, false}};
}

// Whether the tool refuses the input for the table's reason: a folder named to
// the library's import is imported, and a template's bytes are not checked as
// a logger file's.
bool Refuses(const Tool &tool, Input input)
{
    if (input == Input::Folder && QString(tool.name) == "tevrok-vialto-library")
        return false;
    const bool loggerBytes = input == Input::Foreign || input == Input::TooShort || input == Input::BadCrc;
    return tool.readsLoggerFiles || !loggerBytes;
}

// The first bytes of a file that is no logger's (they are not text either).
const QByteArray ForeignStart = QByteArray::fromHex("FAFDD3291C731A1E");

using ToolProgram::Outcome;
using ToolProgram::WriteFile;

// The suite runs as root, who reads every file: an unreadable file is
// named to the tool run as the unprivileged user "nobody".
const QStringList AsNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};

Outcome Run(const QString &program, const QStringList &arguments, const QString &lang, bool asNobody = false)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
        environment.remove(name);
    environment.insert("LANG", lang);
    QProcess process;
    process.setProcessEnvironment(environment);
    if (asNobody)
        process.start("setpriv", AsNobody + QStringList{program} + arguments);
    else
        process.start(program, arguments);
    return ToolProgram::Collect(process, 10000);
}

// Puts the input at path (a device is /dev/zero itself); false when it cannot.
bool Make(Input input, QString &path)
{
    using namespace LoggerFixtures;
    HostileTargets::Run unused;
    switch (input) {
    case Input::None:
    case Input::Missing:
        return true;
    case Input::Foreign:
        return WriteFile(path, ForeignStart + QByteArray(400, 'x'));
    case Input::Folder:
        return HostileTargets::Make(HostileTargets::Kind::Folder, path, unused);
    case Input::Fifo:
        return HostileTargets::Make(HostileTargets::Kind::Fifo, path, unused);
    case Input::Socket:
        return HostileTargets::Make(HostileTargets::Kind::Socket, path, unused);
    case Input::Device:
        path = "/dev/zero";
        return true;
    case Input::Unreadable:
        return WriteFile(path, SettingsBin(ModelUsbAlarm)) &&
               QFile::setPermissions(path, QFileDevice::WriteOwner);
    case Input::TooShort:
        return WriteFile(path, SettingsBin(ModelUsbProfile).left(100));
    case Input::BadCrc:
        return WriteFile(path, SettingsBin(ModelUsbAlarm, Crc::Broken));
    }
    return false;
}

struct Reason
{
    const char *row;
    Input input;
    const char *russian; // the reason's start
    const char *english;
};

// A usage error of each tool, in both languages.
struct Usage
{
    const char *russian;
    const char *english;
};
} // namespace

Q_DECLARE_METATYPE(Input)

class TestToolMessages : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void version_data();
    void version();
};

void TestToolMessages::refusals_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("program");
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason"); // what follows "tool: file: ", or "tool: " for a usage error

    const QVector<Reason> reasons{
        {"random bytes", Input::Foreign, "не файл логгера (первые байты: FA FD D3 29 1C 73 1A 1E)",
         "not a logger file (first bytes: FA FD D3 29 1C 73 1A 1E)"},
        {"folder", Input::Folder, "папка, а не файл", "a folder, not a file"},
        {"FIFO", Input::Fifo, "FIFO (именованный канал), а не файл", "a FIFO (named pipe), not a file"},
        {"socket", Input::Socket, "сокет, а не файл", "a socket, not a file"},
        {"device", Input::Device, "устройство, а не файл", "a device, not a file"},
        {"unreadable", Input::Unreadable, "не читается: нет прав на чтение",
         "cannot be read: permission denied"},
        {"missing", Input::Missing, "нет такого файла", "no such file"},
        {"too short", Input::TooShort, "слишком короткий: 100 байт, а заголовку модели 3 нужно 380",
         "too short: 100 bytes, the header of model 3 needs 380"},
        {"bad CRC", Input::BadCrc, "испорчен заголовок: записана контрольная сумма 0x",
         "bad header CRC: stored 0x"},
    };
    const QMap<QString, Usage> usages{
        {"tevrok-vialto-report",
         {"нужен ровно один файл логгера; см. --help", "exactly one logger file is needed; see --help"}},
        {"tevrok-vialto-inspect",
         {"нужен ровно один файл; см. --help", "exactly one file is needed; see --help"}},
        {"tevrok-vialto-library", {"нужна команда; см. --help", "a command is needed; see --help"}},
        {"tevrok-vialto-configure",
         {"нужен --template FILE; см. --help", "--template FILE is required; see --help"}},
    };
    for (const QString lang : {"ru_RU.UTF-8", "en_US.UTF-8", "C"}) {
        const bool russian = lang.startsWith("ru");
        for (const Tool &tool : Tools()) {
            for (const Reason &reason : reasons) {
                if (!Refuses(tool, reason.input))
                    continue;
                QTest::addRow("%s, %s, %s", tool.name, reason.row, qPrintable(lang))
                    << tool.name << tool.program << reason.input << lang << tool.refusedCode
                    << QString::fromUtf8(russian ? reason.russian : reason.english);
            }
            const Usage usage = usages.value(tool.name);
            QTest::addRow("%s, usage error, %s", tool.name, qPrintable(lang))
                << tool.name << tool.program << Input::None << lang << 2
                << QString::fromUtf8(russian ? usage.russian : usage.english);
        }
    }
}

void TestToolMessages::refusals()
{
    QFETCH(QString, tool);
    QFETCH(QString, program);
    QFETCH(Input, input);
    QFETCH(QString, lang);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    QTemporaryDir work;
    const bool asNobody = input == Input::Unreadable && ::geteuid() == 0;
    if (asNobody) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("setpriv (util-linux) is not installed: root reads every file");
        if (Run(program, {"--version"}, lang, true).exitCode != 0)
            QSKIP("the user nobody cannot run the tool from this build folder: root reads every file");
        QVERIFY(QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::WriteOther | QFileDevice::ExeOther));
    }
    QString file = work.filePath("ARCHIVE.BIN");
    QVERIFY(Make(input, file));
    QStringList arguments; // none: a usage error
    if (input != Input::None) {
        for (const Tool &known : Tools())
            if (tool == known.name)
                arguments = known.arguments(file, work.path());
    }
    const Outcome outcome = Run(program, arguments, lang, asNobody);
    QCOMPARE(outcome.exitCode, exitCode);
    const QString named = input == Input::None ? QString() : file + ": ";
    QVERIFY2(outcome.err.startsWith(tool + ": " + named + reason), qPrintable(outcome.err));
    QVERIFY2(outcome.err.count('\n') == 1 && outcome.err.endsWith('\n'), qPrintable(outcome.err));
    QVERIFY2(outcome.out.isEmpty(), qPrintable(outcome.out));
}

void TestToolMessages::version_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("program");
    for (const Tool &tool : Tools())
        QTest::newRow(tool.name) << tool.name << tool.program;
#ifdef SIMULATOR_PROGRAM
    QTest::newRow("logger-sim") << "logger-sim" << SIMULATOR_PROGRAM;
#endif
}

void TestToolMessages::version()
{
    QFETCH(QString, tool);
    QFETCH(QString, program);
    for (const QString lang : {"ru_RU.UTF-8", "C"}) {
        const Outcome outcome = Run(program, {"--version"}, lang);
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY2(QRegularExpression("^" + tool + " \\d+\\.\\d+(\\.\\d+)?\n$").match(outcome.out).hasMatch(),
                 qPrintable(outcome.out));
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    }
}

QTEST_GUILESS_MAIN(TestToolMessages)
#include "tst_tool_messages.moc"
