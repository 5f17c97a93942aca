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

namespace Library {
class LoggerLibrary;
}

class AuditPage : public QWidget
{
    Q_OBJECT
public:
    explicit AuditPage(QWidget *parent = nullptr);

    // Null: the page says why there is no library.
    void SetLibrary(Library::LoggerLibrary *library, const QString &problem);
    // Reads the rows of the current search again.
    void Refresh();
    void Retranslate();

private:
    void buildLayout();
    void verify();
    void exportCsv();
    // What the page says after writing the rows shown to path.
    QString writeCsv(const QString &path);
    QString refusal(const QString &path) const;
    void say(const QString &text);

    Library::LoggerLibrary *library = nullptr;
    QString problem;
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
};
