#pragma once

// The band at the top of the device workspace: who the connected logger is
// and in what state, as the session last read it. It never talks to the
// logger. Created once by the workspace.

#include "model/VialtoDataStruct.h"

#include <QWidget>

struct DeviceIdentity;
class LoggerSession;
class QLabel;

class VialtoState : public QWidget
{
    Q_OBJECT
public:
    explicit VialtoState(const LoggerSession *session, QWidget *parent = nullptr);
    ~VialtoState() override;

    // Shows the session's state image; only a label whose text or colour
    // changes is redrawn.
    void Refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void drawTime();
    void drawTitle(const DeviceIdentity &identity);
    void drawViolations(const DeviceIdentity &identity);
    void drawTemperature();
    void drawMessages();
    void drawStatus();
    const VialtoDataStruct::StateStruct &state() const;

    const LoggerSession *session;

    QLabel *title;
    QLabel *timeLabel;
    QLabel *statusLabel;
    QLabel *temperatureLabel;
    QLabel *violationsLabel;
    QLabel *messagesLabel;
};
