#pragma once

// What a test needs of a session's images without a logger or file to bring
// them: a state, settings or downloads put in place as if read.

#include "session/LoggerSession.h"

struct SessionTestPeer
{
    static VialtoDataStruct::StateStruct &State(LoggerSession &session) { return session.state; }
    static SettingsRecord &Settings(LoggerSession &session) { return session.settings; }
    static TManufactureSettings &Factory(LoggerSession &session) { return session.factory; }
    static quint64 &TagUid(LoggerSession &session) { return session.tagUid; }
    // The record of a volume or file shown, for pages that only read it.
    static LoggerStorageInfo &Storage(LoggerSession &session) { return session.storage; }
    // Taken to be written: the session decodes its values anew when next asked.
    static VialtoDataStruct::ArcStruct &Image(LoggerSession &session, LoggerSession::Download which)
    {
        session.ArchiveChanged();
        return *session.images[which];
    }
};
