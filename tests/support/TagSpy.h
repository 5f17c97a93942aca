#pragma once

#include "nfc/tagHandler.h"

#include <QObject>

// Counts a tag signal: its argument, the tag object, is no value that QSignalSpy could keep.
class TagSpy : public QObject
{
public:
    TagSpy(tagHandler *detector, void (tagHandler::*signal)(NTAG_I2C_API &))
    {
        connect(detector, signal, this, [this](NTAG_I2C_API &) { ++calls; });
    }
    int count() const { return calls; }

private:
    int calls = 0;
};
