#pragma once

// Header only: a test that uses it links appbase through the panels.
// Answers the message boxes and file dialogs of the panels in a test: it keeps
// every message shown and hands out the file names queued for the dialogs
// (an empty name when none is queued: the user cancelled). Installed for its
// lifetime.
//
//   FakeDialogs dialogs;
//   dialogs.saveNames << dir.filePath("a.tpl");
//   ...
//   QCOMPARE(dialogs.Texts(), QStringList{"..."});

#include "app/Dialogs.h"

#include <QList>
#include <QStringList>

class FakeDialogs final : public Dialogs
{
public:
    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
    };

    FakeDialogs() { previous = Install(this); }
    ~FakeDialogs() override { Install(previous); }
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    void Message(QWidget *, Kind kind, const QString &title, const QString &text) override
    {
        messages << Shown{kind, title, text};
    }
    QString OpenFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override
    {
        captions << caption;
        filters << filter;
        return openNames.isEmpty() ? QString() : openNames.takeFirst();
    }
    QString SaveFileName(QWidget *, const QString &caption, const QString &, const QString &filter,
                         const QString &suffix) override
    {
        captions << caption;
        filters << filter;
        suffixes << suffix;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &shown : messages)
            texts << shown.text;
        return texts;
    }

    QList<Shown> messages;
    QStringList openNames;
    QStringList saveNames;
    QStringList captions;
    QStringList filters;
    QStringList suffixes;

private:
    Dialogs *previous = nullptr;
};
