#pragma once

// The reports the library recorded, with their signatures and the one each
// waits for next (review, approval), so that whoever signs next finds them.

#include "reports/SigningSequence.h"

#include <QVector>
#include <QWidget>

class QLabel;
class SigningProgram;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Library {
class LibraryWorker;
struct ReportSummary;
} // namespace Library

class ReportsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr);

    // Where the page asks; the answers come when they come.
    void SetLibrary(Library::LibraryWorker *library);
    // Asks for the reports of the logger typed again.
    void Refresh();
    void Retranslate();

signals:
    // The answer to the newest search is shown.
    void Answered();

private:
    void buildLayout();
    void showReports();
    QString signaturesText(const Library::ReportSummary &report) const;
    QString waitsText(const Library::ReportSummary &report) const;
    void say(const QString &text);
    // The selected report's index in shown, when it waits for a signature; else -1.
    int selectedWaiting() const;
    // The index of the meaning a report waits for; -1 for none.
    int nextMeaning(const Library::ReportSummary &report) const;
    void offerSigning();
    void sign();

    Library::LibraryWorker *library = nullptr;
    quint64 asked = 0; // the newest search: an older answer is not shown
    QVector<Library::ReportSummary> shown;
    TSigningSequence sequence; // the deployment's, read with the reports
    QLabel *serialLabel;
    QLineEdit *serialEdit;
    QPushButton *searchButton;
    QLabel *messageLabel;
    QTableWidget *table;
    QPushButton *signButton;
    QLabel *signingLabel; // the last signing's outcome, kept while the reports are read again
    SigningProgram *signing;
};
