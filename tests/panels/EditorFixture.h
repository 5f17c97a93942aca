#pragma once

// The settings editor of a test: in front of a fake reader with a logger's tag
// in its field, with the dialogs answered and the computer's clock fixed.

#include "FakeDialogs.h"
#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "panels/TSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace VialtoDataStruct;

// The computer's clock in these tests: 15 June 2025, 10:30:20 at UTC+05:30.
inline const QDateTime computerNow(QDate(2025, 6, 15), QTime(10, 30, 20), Qt::OffsetFromUTC, 330 * 60);

inline const quint8 unconfigured = StatusMemoryOk | StatusSensorOk;
inline const quint8 configuredAndRunning =
    StatusConfigured | StatusClockSet | StatusMemoryOk | StatusSensorOk;

inline QByteArray WriteOf(const RegisterMap::Area &area)
{
    return QByteArray::fromHex("F710") + char(area.start >> 8) + char(area.start & 0xFF);
}

inline int FramesStartingWith(const QList<QByteArray> &frames, const QByteArray &start)
{
    int count = 0;
    for (const QByteArray &frame : frames)
        count += frame.startsWith(start);
    return count;
}

inline int IndexOfFrame(const QList<QByteArray> &frames, const QByteArray &start)
{
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i].startsWith(start))
            return i;
    return -1;
}
// The settings editor in front of a fake reader with a logger's tag in its field.
class EditorFixture : public FakeLoggerLink
{
public:
    explicit EditorFixture(quint32 model, quint8 status = unconfigured, bool findReader = true)
        : FakeLoggerLink(findReader)
    {
        SystemClock::Install([] { return computerNow; });
        logger.state = LoggerFixtures::State(model);
        logger.state.status = status;
        logger.settings = LoggerFixtures::Settings(model);
        logger.factory = LoggerFixtures::Factory(0);
        SessionTestPeer::State(session) = logger.state;
        editor.Retranslate();
    }
    ~EditorFixture() { SystemClock::Install(nullptr); }

    // What the workspace does for a new NFC logger; the link answers at once.
    bool Open() { return editor.ReadFromNfc() && editor.LastError() == 0; }
    // A USB logger whose volume offers SETTINGS.BIN (or ARCHIVE.BIN).
    void OpenUsb(bool settingsOnly)
    {
        storage.SettingsOnly = settingsOnly;
        SessionTestPeer::Settings(session) = LoggerFixtures::Settings(state.model);
        editor.ShowSettings();
    }

    template <class T> T *Find(const char *name) const
    {
        T *widget = editor.findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QPushButton *Button(const char *name) const { return Find<QPushButton>(name); }
    QStringList Pages() const
    {
        QStringList titles;
        auto *pages = Find<QTabWidget>("pages");
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->tabText(i);
        return titles;
    }
    QByteArray ImageBytes(int size)
    {
        return QByteArray(reinterpret_cast<const char *>(&session.Settings()), size);
    }
    QByteArray LoggerBytes(int size) const
    {
        return QByteArray(reinterpret_cast<const char *>(&logger.settings), size);
    }

    FakeDialogs dialogs;
    StateStruct &state = SessionTestPeer::State(session);
    LoggerStorageInfo &storage = SessionTestPeer::Storage(session);
    QStringList storeModes{"все значения", "значения с нарушениями", "без значений"};
    TSettings editor{&session, &storeModes};
};
