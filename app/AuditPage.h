#pragma once

// The library's audit trail in the window: the rows a search picks (serial,
// dates, event), the chain verified with its head to note down, and the rows
// shown exported as CSV, recorded in the trail before the file appears.

#include "library/AuditChain.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class SigningProgram;

namespace Library {
class LibraryWorker;
}

class AuditPage : public QWidget
{
    Q_OBJECT
public:
    explicit AuditPage(QWidget *parent = nullptr);

    // Where the page asks; the answers come when they come.
    void SetLibrary(Library::LibraryWorker *library);
    // Asks for the rows of the current search again.
    void Refresh();
    void Retranslate();

signals:
    // The answer to the newest search, a verify or an export is shown.
    void Answered();

private:
    void buildLayout();
    // Asks for the rows of the current search; note: what the page says with them.
    void ask(const QString &note);
    void showRows(const QVector<Library::AuditRow> &rows, const QString &serial);
    void verify();
    void exportCsv();
    // The rows of the current search reviewed: a signed PDF of them, in the documents folder.
    void review();
    void say(const QString &text);

    Library::LibraryWorker *library = nullptr;
    // The newest search: an older answer is not shown.
    quint64 asked = 0;
    QVector<Library::AuditRow> shown;
    QString shownSerial; // the serial the rows shown were searched by, as typed
    QLabel *serialLabel;
    QLineEdit *serialEdit;
    QLabel *kindLabel;
    QComboBox *kindCombo;
    QLabel *fromLabel;
    QDateEdit *fromEdit;
    QLabel *toLabel;
    QDateEdit *toEdit;
    QPushButton *searchButton;
    QLabel *messageLabel;
    QLabel *verifyLabel;
    QTableWidget *table;
    QPushButton *verifyButton;
    QPushButton *exportButton;
    QPushButton *reviewButton;
    QLabel *reviewLabel; // the last review's outcome
    SigningProgram *reviewing;
};
