#pragma once

// Header only: the command-line tools speak the user's language, as the
// window does. Texts are Russian in the source; when the locale (LANG,
// LC_ALL) is not Russian the English catalogue is installed, when it is,
// Qt's own Russian catalogue, so that the command-line parser's texts (its
// help lines and errors) follow as well. A tool calls Install() first thing
// after creating its QCoreApplication.

#include "resources/Resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ToolLanguage {

inline bool UserReadsRussian()
{
    return QLocale::system().language() == QLocale::Russian;
}

inline QTranslator &English()
{
    static QTranslator catalogue;
    return catalogue;
}

inline QTranslator &QtRussian()
{
    static QTranslator catalogue;
    return catalogue;
}

// Texts translated from now on are English, or Russian.
inline void Use(bool english)
{
    QCoreApplication::removeTranslator(&English());
    QCoreApplication::removeTranslator(&QtRussian());
    QCoreApplication::installTranslator(english ? &English() : &QtRussian());
}

// The user's language.
inline void Install()
{
    Resources::init();
    English().load(QStringLiteral("TevrokVialto_en"), QStringLiteral(":/translations"));
    QtRussian().load(QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    Use(!UserReadsRussian());
}

} // namespace ToolLanguage
