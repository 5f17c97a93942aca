#pragma once

// CONFIGURE A SERIES: the settings editor's values, or a template chosen
// here, checked whole; then, once started, one line per logger as loggers
// are held to the reader or plugged in, each written, read back and audited
// (session/SettingsSeries). Finishing shows the summary; the list is saved
// as CSV and as the protected configuration record, each output recorded in
// the library before it appears. While the series runs the window holds
// back (Running) and the dialog cannot be closed.

#include "session/SeriesTemplate.h"

#include <QDialog>

#include <functional>
#include <memory>

class LibraryRecorder;
class LoggerSession;
class QLabel;
class QPushButton;
class QTableWidget;
class SettingsSeries;
struct LoggerStorageInfo;
struct SeriesLine;

class SeriesDialog : public QDialog
{
    Q_OBJECT
public:
    // What is attached when the series starts: a tag on the reader, a logger's volume.
    using Attached = std::function<std::pair<bool, LoggerStorageInfo>()>;

    SeriesDialog(LoggerSession *session, LibraryRecorder *recorder, const SettingsRecord &edited,
                 quint32 model, Attached attached, QWidget *parent = nullptr);
    ~SeriesDialog() override;

    void Retranslate();
    // The files a saved list may not replace besides the library's (the logger file shown, the volume's).
    void SetProtectedFiles(std::function<QStringList()> files) { protectedFiles = std::move(files); }

signals:
    void Running(bool running);
    // A file was saved, or not: what the dialog says.
    void Saved(const QString &outcome);

public slots:
    void reject() override;

private:
    void build();
    void chooseTemplate();
    void takeTemplate(const SeriesTemplate::Checked &taken, const QString &path);
    void start();
    void finish();
    void onLoggerArrived();
    void onLoggerHandled(const SeriesLine &line);
    void onEnded();
    void addRow(const SeriesLine &line);
    void save(bool pdf);
    void sayNext(const QString &before);

    LoggerSession *session;
    LibraryRecorder *recorder;
    Attached attached;
    SeriesTemplate::Checked checked;
    QString templatePath; // empty: the editor's values
    std::function<QStringList()> protectedFiles;
    std::unique_ptr<SettingsSeries> series;
    QLabel *sourceLabel;
    QLabel *problemsLabel;
    QLabel *statusLabel;
    QTableWidget *table;
    QPushButton *templateButton;
    QPushButton *startButton;
    QPushButton *finishButton;
    QPushButton *csvButton;
    QPushButton *pdfButton;
    QPushButton *closeButton;
};
