/*
 * Sends each message to the installed recorder or, when there is none, shows it in a modal box
 * that blocks until closed.
 */
#include "data/UserMessage.h"

namespace {
UserMessage::Recorder &CurrentRecorder()
{
    static UserMessage::Recorder recorder;
    return recorder;
}
} // namespace

void UserMessage::Show(QMessageBox::Icon icon, const QString &text)
{
    if (CurrentRecorder()) {
        CurrentRecorder()(icon, text);
        return;
    }
    QMessageBox box(icon, QString(), text, QMessageBox::Ok);
    box.exec();
}

void UserMessage::Install(Recorder recorder)
{
    CurrentRecorder() = std::move(recorder);
}
