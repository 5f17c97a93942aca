#pragma once

// The message boxes of the downloads: an empty title and an OK button. A test
// installs a recorder in their place, so that no modal loop runs.

#include <QMessageBox>

#include <functional>

namespace UserMessage {
using Recorder = std::function<void(QMessageBox::Icon icon, const QString &text)>;

void Show(QMessageBox::Icon icon, const QString &text);
// Replaces the boxes by the recorder; an empty recorder brings the boxes back.
void Install(Recorder recorder);
} // namespace UserMessage
