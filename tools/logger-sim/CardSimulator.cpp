/*
 * Plays a logger's card towards the vpcd reader, one stay after another. Run connects, powers the
 * card up and lets Serve pass messages between the link and the card until the connection or the
 * stay ends. Start has to succeed before Run, as it starts the firmware and opens the frame record
 * that Serve writes to.
 */
#include "CardSimulator.h"

#include <QTextStream>
#include <QThread>

namespace LoggerSim {
namespace {
constexpr int ReconnectPauseMs = 200;

void Say(const QString &text)
{
    QTextStream(stdout) << "logger-sim: " << text << Qt::endl;
}
} // namespace

// this->scenario is the member copy, not the parameter of the same name, which may be gone before
// the parts built from it here.
CardSimulator::CardSimulator(const Scenario &scenario, const LinkOptions &options)
    : scenario(scenario), options(options), memory(this->scenario), firmware(memory, this->scenario.faults),
      card(this->scenario, firmware)
{
}

bool CardSimulator::Start(QString &error)
{
    return firmware.Start(error) && record.Open(options.framesPath, error);
}

void CardSimulator::Run()
{
    for (;;) {
        WaitForDriver();
        card.PowerUp();
        // True means the connection ended, so waiting for the reader starts at once; false means a
        // fault took the tag away, and the scenario's pause comes first.
        if (Serve()) {
            Say(QStringLiteral("the reader went away"));
            continue;
        }
        Say(QStringLiteral("the tag left the field for %1 ms").arg(scenario.faults.leavePauseMs));
        QThread::msleep(ulong(scenario.faults.leavePauseMs));
    }
}

void CardSimulator::WaitForDriver()
{
    QString error;
    // Limits the message to one per wait, though a connection is tried every 200 ms.
    bool told = false;
    while (!link.Connect(options.host, options.port, error)) {
        if (!told)
            Say(QStringLiteral("waiting for the vpcd reader at %1:%2 (%3)")
                    .arg(options.host)
                    .arg(options.port)
                    .arg(error));
        told = true;
        QThread::msleep(ReconnectPauseMs);
    }
}

bool CardSimulator::Serve()
{
    QByteArray message;
    bool inReader = false;
    while (link.Receive(message)) {
        // The driver accepts one card at a time; its first message shows that it took this one.
        if (!inReader)
            Say(QStringLiteral("card in the reader at %1:%2").arg(options.host).arg(options.port));
        inReader = true;
        // The length alone separates a one-byte control code from an APDU, so control codes stay
        // out of the frame record.
        if (message.size() == 1) {
            // Power on, power off and reset need no answer; the ATR request does.
            if (quint8(message[0]) == VpcdLink::AtrRequest)
                link.Send(ContactlessCard::Atr());
            continue;
        }
        record.Received(message);
        const ContactlessCard::Response response = card.Transmit(message);
        // The command stays in the record without an answer, as the reader gets none.
        if (response.leaveField) {
            link.Close();
            return false;
        }
        record.Answered(response.bytes);
        link.Send(response.bytes);
    }
    link.Close();
    return true;
}

} // namespace LoggerSim
