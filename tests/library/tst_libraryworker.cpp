// The library's own thread on a real SQLite file: jobs run there in the
// order they were given, answers come back to the asking thread only while
// the asker lives, a blocking call made from a job runs at once, and the
// thread finishes what it was given before it ends.

#include "library/LibraryWorker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Library::LibraryWorker;
using Library::OpenedLibrary;

class TestLibraryWorker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void jobsRunInOrderOnTheLibraryThread();
    void answerComesBackToTheAsker();
    void answerForAGoneAskerIsDropped();
    void callFromAJobRunsAtOnce();
    void unopenedLibrarySaysWhy();
    void endingFinishesWhatWasGiven();

private:
    QString Uri() const { return "sqlite:" + folder->filePath("library.sqlite"); }
    std::unique_ptr<QTemporaryDir> folder;
};

void TestLibraryWorker::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestLibraryWorker::jobsRunInOrderOnTheLibraryThread()
{
    LibraryWorker worker(Uri());
    QVector<int> order;
    QSet<QThread *> threads;
    for (int i = 0; i < 50; ++i)
        worker.Post([&, i](const OpenedLibrary &) {
            order << i;
            threads << QThread::currentThread();
        });
    worker.Call([](const OpenedLibrary &) {});
    QVector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(order, expected);
    QCOMPARE(threads.size(), 1);
    QVERIFY(!threads.contains(QThread::currentThread()));
}

void TestLibraryWorker::answerComesBackToTheAsker()
{
    LibraryWorker worker(Uri());
    QObject asker;
    QThread *answeredOn = nullptr;
    QString head;
    worker.Ask(
        &asker,
        [](const OpenedLibrary &opened) {
            QString error;
            const auto chainHead = opened.library ? opened.library->Head(error) : std::nullopt;
            return chainHead ? chainHead->Text() : error;
        },
        [&](const QString &text) {
            answeredOn = QThread::currentThread();
            head = text;
        });
    QVERIFY(head.isEmpty()); // not before the event loop delivers it
    QTRY_VERIFY(answeredOn);
    QCOMPARE(answeredOn, QThread::currentThread());
    QVERIFY2(head.startsWith("0:"), qPrintable(head));
}

void TestLibraryWorker::answerForAGoneAskerIsDropped()
{
    LibraryWorker worker(Uri());
    bool answered = false;
    {
        QObject asker;
        worker.Ask(
            &asker, [](const OpenedLibrary &) { return 1; }, [&](int) { answered = true; });
        worker.Call([](const OpenedLibrary &) {}); // the answer is on its way back
    }
    QCoreApplication::processEvents();
    QVERIFY(!answered);
}

void TestLibraryWorker::callFromAJobRunsAtOnce()
{
    LibraryWorker worker(Uri());
    const bool inner = worker.Call([&](const OpenedLibrary &) {
        return worker.Call([](const OpenedLibrary &opened) { return opened.library != nullptr; });
    });
    QVERIFY(inner);
}

void TestLibraryWorker::unopenedLibrarySaysWhy()
{
    // A folder where the library's file should be.
    QVERIFY(QDir(folder->path()).mkdir("library.sqlite"));
    LibraryWorker worker(Uri());
    const OpenedLibrary opened = worker.Call([](const OpenedLibrary &opened) { return opened; });
    QVERIFY(!opened.library);
    QVERIFY(opened.problem.contains("library.sqlite"));
}

void TestLibraryWorker::endingFinishesWhatWasGiven()
{
    QAtomicInt done = 0;
    {
        LibraryWorker worker(Uri());
        worker.Post([](const OpenedLibrary &) { QThread::msleep(200); });
        for (int i = 0; i < 10; ++i)
            worker.Post([&](OpenedLibrary &opened) {
                QString error;
                if (opened.library &&
                    opened.library->Audit({Library::AuditKind::Export, "fa000001", QString(), {}}, error))
                    done.fetchAndAddRelaxed(1);
            });
    }
    QCOMPARE(done.loadRelaxed(), 10);
    QString error;
    const auto library = Library::LoggerLibrary::Open(Uri(), error);
    QVERIFY2(library, qPrintable(error));
    QCOMPARE(library->AuditRows({}, error).size(), 10);
}

QTEST_MAIN(TestLibraryWorker)
#include "tst_libraryworker.moc"
