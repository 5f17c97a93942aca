// verify and checkpoint: whether the library still holds what it recorded,
// and a signed note of the trail's head to check that against later.

#include "Checkpoint.h"
#include "LibraryTool.h"
#include "base/OutputTarget.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "reports/ReportDeployment.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using namespace Library;

namespace {
// On refusal error names the path and bytes stays as it was; ExpectedHead passes its own problem
// string in as error.
bool ReadRegularFile(const QString &path, QByteArray &bytes, QString &error)
{
    QFile file;
    QString refusal;
    if (!OpenRegularFile(file, path, refusal)) {
        error = QStringLiteral("%1: %2").arg(ToolFiles::Printable(path), refusal);
        return false;
    }
    bytes = file.read(1 << 20); // a checkpoint is a few kilobytes
    return true;
}

// The head the trail must still hold: --expect, or the signed checkpoint's.
// nullopt when none is asked; exit code in failed otherwise.
std::optional<ChainHead> ExpectedHead(const LibraryTool &tool, int &failed, QString &problem)
{
    // Good together with an empty result means that no head was asked for; the result alone cannot
    // tell that from a failure.
    failed = ToolExit::Good;
    if (tool.parser.isSet(tool.o.expect)) {
        const std::optional<ChainHead> head = ChainHead::Parse(tool.parser.value(tool.o.expect));
        // A malformed --expect counts as a mistake in the command line, so VerifyLibrary stops on
        // it before it checks the trail.
        if (!head)
            failed = ToolExit::Usage(QCoreApplication::translate(
                "LibraryTool", "--expect ждёт SEQ:HASH, как verify печатает его после \"head\""));
        return head;
    }
    if (!tool.parser.isSet(tool.o.checkpoint))
        return std::nullopt;
    QByteArray message;
    QString signer;
    std::optional<ChainHead> head;
    // Reading the file and reading the checkpoint in it share problem, and head stays empty if the
    // first step fails, so one test below covers both.
    if (ReadRegularFile(tool.parser.value(tool.o.checkpoint), message, problem))
        head = Checkpoint::Read(message, LoadReportDeployment().verify, signer, problem);
    if (!head)
        failed = ToolExit::Refused;
    return head;
}
} // namespace

int VerifyLibrary(const LibraryTool &tool)
{
    if (tool.parser.isSet(tool.o.expect) && tool.parser.isSet(tool.o.checkpoint))
        return ToolExit::Usage("--expect and --checkpoint go one at a time");
    int failed = ToolExit::Good;
    QString checkpointProblem;
    const std::optional<ChainHead> expected = ExpectedHead(tool, failed, checkpointProblem);
    // Only a usage error ends the run here. A refused checkpoint goes on with expected empty, so
    // the trail itself is still checked and the user sees both results.
    if (failed == ToolExit::UsageError)
        return failed;
    VerifyResult result = tool.library.Verify(expected);
    // Without an expected head Verify may well find the chain in order. The checkpoint's problem
    // therefore has to turn ok to false here, and it goes first in the list, ahead of what the
    // chain check found.
    if (!checkpointProblem.isEmpty()) {
        result.ok = false;
        result.problems.prepend(checkpointProblem);
    }
    if (tool.parser.isSet(tool.o.json)) {
        PrintJson(QJsonObject{{"ok", result.ok},
                              {"problems", QJsonArray::fromStringList(result.problems)},
                              {"head", result.head.Text()}});
    } else {
        Print(result.ok ? QCoreApplication::translate("LibraryTool", "библиотека цела") + QLatin1Char('\n')
                        : result.problems.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // Printed for a damaged library too, in the SEQ:HASH form that a later --expect takes.
        Print(QStringLiteral("head %1\n").arg(result.head.Text()));
    }
    return result.ok ? ToolExit::Good : ToolExit::Refused;
}

int WriteCheckpoint(const LibraryTool &tool)
{
    if (!tool.parser.isSet(tool.o.out))
        return ToolExit::Usage(QCoreApplication::translate("LibraryTool", "checkpoint нужен --out FILE"));
    const QString path = tool.parser.value(tool.o.out);
    // The target is checked before the head is read and signed, so a bad path costs no signature.
    const QString refusal = OutputTarget::Refusal(path, tool.library.OwnFiles());
    if (!refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);
    QString error;
    const std::optional<ChainHead> head = tool.library.Head(error);
    if (!head)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    // The signed text ties the head to this library's URI. Nothing has been written yet, so a
    // failed signature leaves the target file alone.
    const std::optional<QByteArray> message =
        Checkpoint::Sign(Checkpoint::Text(*head, tool.library.Uri()), LoadReportDeployment().signing, error);
    if (!message)
        return ToolExit::Fail(ToolExit::WriteFailed, error);
    QString reason;
    if (!DurableFile::Write(path, *message, DurableFile::SyncToDevice, &reason))
        return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: %2").arg(path, reason));
    // Comes after the write, so a printed head means that its checkpoint was written.
    Print(QStringLiteral("head %1\n").arg(head->Text()));
    return ToolExit::Good;
}
