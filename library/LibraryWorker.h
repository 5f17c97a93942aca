#pragma once

// The logger library on a thread of its own, so that no window waits for a
// disk or a server: the thread opens (creates or migrates) the library, then
// runs the jobs it is given one after another, in the order they came, each
// with the one connection. An answer goes back to the thread that asked.

#include "library/LoggerLibrary.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace Library {

// What a job finds on the library thread: the library, or null and why it could not be opened.
struct OpenedLibrary
{
    LoggerLibrary *library = nullptr;
    QString problem;
};

class LibraryWorker : public QObject
{
    Q_OBJECT
public:
    // Starts the thread, whose first job opens the library at uri.
    explicit LibraryWorker(const QString &uri, QObject *parent = nullptr);
    // Lets every job posted so far finish, closes the library and ends the thread.
    ~LibraryWorker() override;

    QString Uri() const { return uri; }
    // The files an output must never replace (LoggerLibrary::OwnFiles()),
    // also of a library not opened (locked, read-only, foreign). Any thread.
    QStringList OwnFiles() const;

    // Runs job(OpenedLibrary &) on the library thread after every job posted before it.
    template <typename Job> void Post(Job job)
    {
        QMetaObject::invokeMethod(
            &host, [this, job = std::move(job)]() mutable { job(opened); }, Qt::QueuedConnection);
    }

    // Runs job there, then answer(result) on this object's thread, unless
    // context (an object of this thread) is gone by then.
    template <typename Job, typename Answer> void Ask(QObject *context, Job job, Answer answer)
    {
        Post([this, context = QPointer<QObject>(context), job = std::move(job),
              answer = std::move(answer)](OpenedLibrary &library) mutable {
            auto result = job(library);
            QMetaObject::invokeMethod(
                this,
                [context, answer = std::move(answer), result = std::move(result)]() mutable {
                    if (context)
                        answer(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Runs job there and waits for its result; directly when called on the library thread.
    template <typename Job> auto Call(Job job) -> std::invoke_result_t<Job &, OpenedLibrary &>
    {
        using Result = std::invoke_result_t<Job &, OpenedLibrary &>;
        if (QThread::currentThread() == &thread)
            return job(opened);
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                &host, [&] { job(opened); }, Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(
                &host, [&] { result = job(opened); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    const QString uri;
    QThread thread;
    // The jobs' receiver, on the library thread.
    QObject host;
    // Touched on the library thread only.
    std::unique_ptr<LoggerLibrary> library;
    OpenedLibrary opened;
};

} // namespace Library
