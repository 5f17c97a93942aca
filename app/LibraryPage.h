#pragma once

// The logger library in the window: the loggers it knows, their downloads,
// and a search by serial number, dates and violations; beside them, the audit
// trail. Opening a download is the main window's business (it shows it as an
// opened file).

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AuditPage;
class ReportsPage;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The fields and tables of the library's pages, alike on each.
namespace LibraryWidgets {
// Shows "—" for no limit until a date is picked.
QDateEdit *DateField(QWidget *parent, const char *name);
// Invalid for no limit; else the start of the day, or its last millisecond for an upper bound.
QDateTime Bound(const QDateEdit *field, bool upper);
QTableWidget *Table(QWidget *parent, const char *name);
// Headers keep their whole text in a tooltip when the columns are too narrow for it.
void SetHeaders(QTableWidget *table, const QStringList &headers);
// Fills a row's cells, each carrying the id.
void SetRow(QTableWidget *table, int row, const QStringList &cells, qint64 id = 0);
// The filters' second row: "from" and "to" with their dates, then room.
QHBoxLayout *DatesRow(QLabel *fromLabel, QDateEdit *fromEdit, QLabel *toLabel, QDateEdit *toEdit);
} // namespace LibraryWidgets

namespace Library {
class LibraryWorker;
struct DownloadSummary;
struct LoggerSummary;
} // namespace Library

class LibraryPage : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryPage(QWidget *parent = nullptr);

    // Where the page asks; the answers come when they come.
    void SetLibrary(Library::LibraryWorker *library);
    // Asks for the loggers and the downloads of the current search again.
    void Refresh();
    void Retranslate();

signals:
    void OpenRequested(qint64 downloadId);
    // The answer to the newest question is shown.
    void Answered();
    // Every value of the logger the library holds.
    void HistoryRequested(const QString &serialText);

private:
    void buildLayout();
    // Asks for the downloads of the current search, and for the loggers too when withLoggers.
    void ask(bool withLoggers);
    void showLoggers(const QVector<Library::LoggerSummary> &loggers);
    void showDownloads(const QVector<Library::DownloadSummary> &downloads);
    void openSelected();
    void say(const QString &text);
    // What the page says once the library answered: why it cannot be read, or that it is empty and what will
    // fill it.
    QString answerText(const QString &error) const;
    void offerButtons();
    // The page of the tabs that reads the library when looked at: the trail or the reports.
    void refreshShownTab();

    Library::LibraryWorker *library = nullptr;
    // The newest question of each kind: an older answer is not shown.
    quint64 loggersAsked = 0, downloadsAsked = 0;
    bool libraryEmpty = false;
    QLabel *serialLabel;
    QLineEdit *serialEdit;
    QLabel *fromLabel;
    QDateEdit *fromEdit;
    QLabel *toLabel;
    QDateEdit *toEdit;
    QCheckBox *violationsCheck;
    QPushButton *searchButton;
    QTableWidget *loggersTable;
    QTableWidget *downloadsTable;
    QPushButton *openButton;
    QPushButton *historyButton;
    QLabel *messageLabel;
    AuditPage *auditPage;
    ReportsPage *reportsPage;
    QTabWidget *tabs;
};
