#pragma once

// The logger library in the window: the loggers it knows, their downloads,
// and a search by serial number, dates and violations; beside them, the audit
// trail. Opening a download is the main window's business (it shows it as an
// opened file).

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class AuditPage;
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
// Fills a row's cells, each carrying the id.
void SetRow(QTableWidget *table, int row, const QStringList &cells, qint64 id = 0);
// The filters' second row: "from" and "to" with their dates, then room.
QHBoxLayout *DatesRow(QLabel *fromLabel, QDateEdit *fromEdit, QLabel *toLabel, QDateEdit *toEdit);
} // namespace LibraryWidgets

namespace Library {
class LoggerLibrary;
}

class LibraryPage : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryPage(QWidget *parent = nullptr);

    // Null: the page says why there is no library.
    void SetLibrary(Library::LoggerLibrary *library, const QString &problem);
    // Reads the loggers and the downloads of the current search again.
    void Refresh();
    void Retranslate();

signals:
    void OpenRequested(qint64 downloadId);
    // Every value of the logger the library holds.
    void HistoryRequested(const QString &serialText);

private:
    void buildLayout();
    void showLoggers();
    void showDownloads();
    void openSelected();
    void say(const QString &text);
    bool auditShown() const;

    Library::LoggerLibrary *library = nullptr;
    QString problem;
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
    QTabWidget *tabs;
};
