#pragma once

// Message boxes, file dialogs and the desktop's file opener of the panels and views. They go through the
// installed Dialogs, so that a test answers them without a modal loop; the
// production side is the plain Qt dialogs.

#include "base/Seam.h"

#include <QString>

class QWidget;

class Dialogs : public SeamServed<Dialogs>
{
public:
    enum class Kind
    {
        Warning,
        Information,
        Critical,
    };

    virtual ~Dialogs() = default;
    virtual void Message(QWidget *parent, Kind kind, const QString &title, const QString &text) = 0;
    // The chosen path; empty when the user cancels.
    virtual QString OpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString SaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter, const QString &defaultSuffix) = 0;

    // A Yes/No question without a default button; true for Yes.
    virtual bool Question(QWidget *parent, const QString &title, const QString &text) = 0;
    // Opens a finished file with the desktop's handler; false when none took it.
    virtual bool OpenWithDesktop(const QString &path) = 0;

    // Warnings and information boxes have an empty title.
    static void Warning(QWidget *parent, const QString &text)
    {
        Current().Message(parent, Kind::Warning, {}, text);
    }
    static void Information(QWidget *parent, const QString &text)
    {
        Current().Message(parent, Kind::Information, {}, text);
    }
    static void Critical(QWidget *parent, const QString &title, const QString &text)
    {
        Current().Message(parent, Kind::Critical, title, text);
    }
    // Where save dialogs start: the user's documents, or home without them.
    static QString DocumentsFolder();

private:
    friend class SeamServed<Dialogs>;
    static Seam<Dialogs> seam; // the Qt dialogs unless a test installed another
};
