// logger-sim: plays a Tevrok-Vialto logger held to pcscd's virtual contactless
// reader, or writes a USB logger's volume. See docs/logger-sim.md.

#include "CardSimulator.h"
#include "ReaderProbe.h"
#include "Scenario.h"
#include "UsbVolume.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace LoggerSim;

namespace {

const QString BuiltInDemo = QStringLiteral(":/logger-sim/demo.scenario");

// Returns the exit code, so callers can print the message and leave main in one statement.
int Fail(const QString &message)
{
    QTextStream(stderr) << "logger-sim: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Registers the compiled-in resources explicitly, which Qt requires when they are linked from
    // a static library. It has to come before LoadScenario opens the ":/" path of the demo.
    Q_INIT_RESOURCE(loggersim);
    QCoreApplication::setApplicationName(QStringLiteral("logger-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TEVROK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays a Tevrok-Vialto logger held to the vpcd virtual reader of pcscd."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("scenario"),
                                 QStringLiteral("Scenario file, or \"demo\" for the built-in demo logger."));
    const QCommandLineOption reader(QStringLiteral("reader"),
                                    QStringLiteral("vpcd reader number: 0 (port 35963, default) or 1."),
                                    QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Host of pcscd's vpcd driver."),
                                  QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption frames(QStringLiteral("frames"),
                                    QStringLiteral("Record every APDU and answer in this file."),
                                    QStringLiteral("file"));
    const QCommandLineOption usbDirectory(
        QStringLiteral("usb-dir"), QStringLiteral("Write the USB logger's volume into this directory."),
        QStringLiteral("dir"));
    const QCommandLineOption usbImage(QStringLiteral("usb-image"),
                                      QStringLiteral("Write the USB logger's volume as a FAT image."),
                                      QStringLiteral("file"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Only check the scenario."));
    const QCommandLineOption probe(
        QStringLiteral("probe"), QStringLiteral("Exit 0 when a pcscd serves the vpcd reader, 1 otherwise."));
    parser.addOptions({reader, host, frames, usbDirectory, usbImage, check, probe});
    // Handles --help, --version and unknown options itself by ending the process, so the code
    // below sees a well-formed command line.
    parser.process(application);

    bool readerOk = false;
    const uint readerNumber = parser.value(reader).toUInt(&readerOk);
    // Text such as "x" or "-1" fails the conversion, and 2 or more fails the range test. This is
    // checked in every mode, even those that use no reader.
    if (!readerOk || readerNumber > 1)
        return Fail(QStringLiteral("--reader is 0 or 1"));
    LinkOptions link;
    // Reader 1 is served on the port right after reader 0's.
    link.port = quint16(FirstVpcdPort + readerNumber);
    link.host = parser.value(host);
    link.framesPath = parser.value(frames);
    // Answered before the positional arguments are counted, so a probe needs no scenario.
    if (parser.isSet(probe))
        return VirtualReaderServed(link.port) ? 0 : 1;

    // showHelp prints the usage and exits with code 1; it does not return, so first() below has an
    // element.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    const QString path = parser.positionalArguments().first();
    Scenario scenario;
    QString error;
    // The word "demo" always selects the built-in scenario; a file of that name has to be given as
    // "./demo".
    if (!LoadScenario(path == QLatin1String("demo") ? BuiltInDemo : path, scenario, error))
        return Fail(error);
    // Loading has already parsed the whole scenario, so reaching this point is the successful
    // result.
    if (parser.isSet(check))
        return 0;
    // Writing a volume ends the program before any link is opened, so it works without pcscd. If
    // both options are given, only the directory is written.
    if (parser.isSet(usbDirectory) || parser.isSet(usbImage)) {
        const bool written = parser.isSet(usbDirectory)
                                 ? WriteUsbDirectory(scenario, parser.value(usbDirectory), error)
                                 : WriteUsbImage(scenario, parser.value(usbImage), error);
        return written ? 0 : Fail(error);
    }
    // The simulator is started and run only here, with scenario and link staying alive until main
    // ends.
    CardSimulator simulator(scenario, link);
    if (!simulator.Start(error))
        return Fail(error);
    // Reached only after a successful Start. When Run returns, main ends without a return
    // statement, which means exit code 0.
    simulator.Run();
}
