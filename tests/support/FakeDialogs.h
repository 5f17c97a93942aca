#pragma once

// Header only: a test that uses it links ui through the panels.
// Answers the message boxes and file dialogs of the panels in a test: it keeps
// every message shown and hands out the file names queued for the dialogs
// (an empty name when none is queued: the user cancelled) and the answers
// queued for questions; files "opened" are only noted, never launched. Installed for its
// lifetime.
//
//   FakeDialogs dialogs;
//   dialogs.saveNames << dir.filePath("a.tpl");
//   ...
//   QCOMPARE(dialogs.Texts(), QStringList{"..."});

#include "ui/Dialogs.h"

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
    QString SaveFileName(QWidget *, const QString &caption, const QString &directory, const QString &filter,
                         const QString &suffix) override
    {
        saveDirectories << directory;
        captions << caption;
        filters << filter;
        suffixes << suffix;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }

    bool Question(QWidget *, const QString &title, const QString &text) override
    {
        questions << Shown{Kind::Information, title, text};
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool OpenWithDesktop(const QString &path) override
    {
        opened << path;
        return openSucceeds;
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
    QStringList saveDirectories; // the proposed paths
    QList<Shown> questions;
    QList<bool> answers; // for the questions in turn; none left: No
    QStringList opened;
    bool openSucceeds = true;

private:
    ScopedInstall installed{this};
};
