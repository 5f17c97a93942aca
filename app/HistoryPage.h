#pragma once

// Every value the logger library holds of one logger, gathered from all its
// downloads without repeats: what the logger itself has overwritten since
// stays. Shown as the archive table and chart, and reportable with the
// newest download's logger state and settings.

#include "reports/LoggerFileReports.h"

#include <QWidget>

#include <memory>

class ArcView;
class LibraryRecorder;
class QLabel;
class QPushButton;
class TMakePdf;

namespace Library {
class LoggerLibrary;
}

class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPage(QWidget *parent = nullptr);
    ~HistoryPage() override;

    // False with error when the library cannot give the logger's values.
    bool Show(const Library::LoggerLibrary &library, const QString &serialText, QString &error);
    // Where the page's reports are recorded before their files appear.
    void SetRecorder(LibraryRecorder *libraryRecorder) { recorder = libraryRecorder; }
    void Retranslate();
    ArcView *View() const { return view; }

signals:
    void Back();

private:
    void writeReport();
    void showTitle();

    QLabel *title;
    ArcView *view;
    QPushButton *reportButton;
    QPushButton *backButton;
    std::unique_ptr<TMakePdf> pdf;
    LibraryRecorder *recorder = nullptr;
    QString serial;
    QVector<ArchiveValue> values;
    TLoggerFileImages newest;
};
