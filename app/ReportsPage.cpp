/*
 * Lists the issued reports of the logger library with their signatures and starts a separate
 * program to add the next signature. A search is answered on the library's thread with the reports
 * and the signing sequence together; both are kept and the table is filled from them. The selected
 * row then decides whether signing is offered. When the signing program ends, the search runs
 * again, so the table shows what the library holds rather than what was expected of the signing.
 */
#include "app/ReportsPage.h"

#include "app/LibraryPage.h"
#include "app/SignDialog.h"
#include "base/Language.h"
#include "library/LibraryWorker.h"
#include "reports/ReportDeployment.h"
#include "ui/Styles.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace LibraryWidgets;

namespace {
// What each waits for comes before the long list of signatures, so that a narrow window shows it.
constexpr int FileColumn = 4, SignaturesColumn = 5;

// Takes a UTC time and shows it in the computer's local zone.
QString TimeText(const QDateTime &utc)
{
    return utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}
} // namespace

ReportsPage::ReportsPage(QWidget *parent)
    : QWidget(parent), serialLabel(new QLabel(this)), serialEdit(new QLineEdit(this)),
      searchButton(new QPushButton(this)), messageLabel(new QLabel(this)), table(Table(this, "reportsTable")),
      signButton(new QPushButton(this)), signingLabel(new QLabel(this)), signing(new SigningProgram(this))
{
    signingLabel->setObjectName("signingMessage");
    signingLabel->setWordWrap(true);
    signingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    signButton->setObjectName("signButton");
    signButton->setStyleSheet(ButtonStyle12);
    serialEdit->setObjectName("reportsSerialEdit");
    serialEdit->setStyleSheet(FieldStyle);
    serialEdit->setClearButtonEnabled(true);
    serialEdit->setMinimumWidth(120);
    searchButton->setObjectName("reportsSearchButton");
    searchButton->setStyleSheet(ButtonStyle12);
    messageLabel->setObjectName("reportsMessage");
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(LabelStyle);
    messageLabel->hide();
    buildLayout();
    connect(searchButton, &QPushButton::clicked, this, &ReportsPage::Refresh);
    connect(serialEdit, &QLineEdit::returnPressed, this, &ReportsPage::Refresh);
    connect(table, &QTableWidget::itemSelectionChanged, this, &ReportsPage::offerSigning);
    connect(signButton, &QPushButton::clicked, this, &ReportsPage::sign);
    // The list is read again after a failure too; refilling it also brings the sign button back in
    // line with the program having ended.
    connect(signing, &SigningProgram::Finished, this, [this](bool signedOk, const QString &said) {
        signingLabel->setText(said);
        signingLabel->setStyleSheet(signedOk ? LabelStyle : ProblemLabelStyle);
        Refresh();
    });
    // Comes last because it fills the table and sets the button's state, which need all the
    // widgets and the signing program.
    Retranslate();
}

void ReportsPage::buildLayout()
{
    auto *serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(serialEdit, 1);
    serialRow->addWidget(searchButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(serialRow);
    layout->addWidget(messageLabel);
    layout->addWidget(table, 1);
    layout->addWidget(signingLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(signButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void ReportsPage::Retranslate()
{
    serialLabel->setText(tr("Заводской номер:"));
    searchButton->setText(tr("НАЙТИ"));
    signButton->setText(tr("ПОДПИСАТЬ"));
    SetHeaders(table, {tr("№"), tr("Прибор"), tr("Выдан"), tr("Ожидает подписи"), tr("Файл"), tr("Подписи")});
    // The cells hold translated words and meanings as well, so they are built anew from the kept
    // reports without asking the library.
    showReports();
}

// The worker is kept as a plain pointer. With null, Refresh and sign return at once and the table
// stays empty.
void ReportsPage::SetLibrary(Library::LibraryWorker *worker)
{
    library = worker;
    shown.clear();
    showReports();
}

void ReportsPage::say(const QString &text)
{
    messageLabel->setText(text);
    messageLabel->setVisible(!text.isEmpty());
}

void ReportsPage::Refresh()
{
    if (!library)
        return;
    // Numbers the searches so that only the latest answer is shown: after two quick searches asked
    // is 2, and the answer carrying ticket 1 is dropped.
    const quint64 ticket = ++asked;
    say(tr("Чтение библиотеки…"));
    struct Found
    {
        QVector<Library::ReportSummary> reports;
        TSigningSequence sequence;
        QString error;
    };
    // The serial text is read here, on the window's thread, and captured by value, since the first
    // lambda runs on the library's.
    library->Ask(
        this,
        [serial = serialEdit->text().trimmed()](const Library::OpenedLibrary &opened) {
            // The deployment file is read here too: no disk on the window's thread.
            Found found{{}, LoadReportDeployment().signing.sequence, opened.problem};
            // If the library did not open, the reports stay empty and the error keeps the reason
            // for it.
            if (opened.library)
                found.reports = opened.library->Reports(serial, found.error);
            return found;
        },
        [this, ticket](const Found &found) {
            if (ticket != asked)
                return;
            shown = found.reports;
            // Has to be set before showReports, which words the waiting and signature columns with
            // it.
            sequence = found.sequence;
            showReports();
            say(!found.error.isEmpty() ? tr("Библиотека недоступна: %1").arg(found.error)
                : found.reports.isEmpty() ? tr("Отчётов, выданных с записью в библиотеку, нет.")
                                          : QString());
            emit Answered();
        });
}

QString ReportsPage::signaturesText(const Library::ReportSummary &report) const
{
    const bool english = Language::EnglishInUse();
    const auto meaningText = [&](const QString &key) {
        const int index = sequence.IndexOf(key);
        return index < 0 ? key : sequence.Text(index, english);
    };
    QStringList parts;
    if (!report.issuer.isEmpty() && !sequence.meanings.isEmpty())
        parts << QStringLiteral("%1: %2 %3")
                     .arg(meaningText(sequence.meanings.first().key), report.issuer,
                          TimeText(report.issuedAt));
    for (const Library::ReportSignature &signature : report.signatures)
        parts << QStringLiteral("%1: %2 %3")
                     .arg(meaningText(signature.meaning), signature.signer, TimeText(signature.signingTime));
    return parts.join(QStringLiteral("; "));
}

// An unsigned report waits for none; a signed one for the next of the sequence.
int ReportsPage::nextMeaning(const Library::ReportSummary &report) const
{
    // Index 0 belongs to the issuer, hence the 1. With three meanings and one further signature
    // the next index is 2, the last; with two it would be 3, past the end, and the result is -1.
    const int next = 1 + report.signatures.size();
    return report.issuer.isEmpty() || next >= sequence.meanings.size() ? -1 : next;
}

QString ReportsPage::waitsText(const Library::ReportSummary &report) const
{
    // Asked separately because nextMeaning gives -1 both for an unsigned report and for one with
    // all its signatures.
    if (report.issuer.isEmpty())
        return tr("не подписан");
    const int next = nextMeaning(report);
    return next < 0 ? tr("все подписи") : sequence.Text(next, Language::EnglishInUse());
}

int ReportsPage::selectedWaiting() const
{
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = selected.first()->row();
    // Table rows and shown share their order, so a row is also an index into shown. The bound
    // matters because shown is replaced before the table is, and a selection can still name an old
    // row.
    return row < shown.size() && nextMeaning(shown[row]) >= 0 ? row : -1;
}

// Called after each change that affects the answer: a new selection, a refilled table and a
// started signing.
void ReportsPage::offerSigning()
{
    const bool waiting = selectedWaiting() >= 0;
    signButton->setEnabled(waiting && !signing->Running());
    signButton->setToolTip(waiting ? QString() : tr("Выберите отчёт, который ожидает подписи"));
}

void ReportsPage::sign()
{
    const int row = selectedWaiting();
    if (row < 0 || !library)
        return;
    // Copied, not referenced: a search answered while the dialog is open replaces shown, and the
    // signature must still go to the report that was chosen.
    const Library::ReportSummary report = shown[row];
    const int next = nextMeaning(report);
    // The index is valid here, since selectedWaiting returns only rows whose nextMeaning is not
    // -1.
    const QString meaning = sequence.meanings[next].key;
    auto *dialog =
        new SignDialog(QFileInfo(report.pdfPath).fileName(), QDir::toNativeSeparators(report.pdfPath),
                       meaning, sequence.Text(next, Language::EnglishInUse()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, report, meaning] {
        signingLabel->setText(tr("Подпись отчёта…"));
        signingLabel->setStyleSheet(LabelStyle);
        // The nickname and password are taken while the dialog still exists, and are passed apart
        // from the argument list.
        signing->Start(QStringLiteral("tevrok-vialto-report"),
                       {QStringLiteral("--sign"), report.pdfPath, QStringLiteral("--meaning"), meaning,
                        QStringLiteral("--library"), library->Uri()},
                       dialog->Nickname(), dialog->Password());
        offerSigning();
    });
    dialog->open();
}

void ReportsPage::showReports()
{
    table->setRowCount(shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        const Library::ReportSummary &report = shown[row];
        SetRow(table, row,
               {QString::number(report.id), report.serialText, TimeText(report.issuedAt), waitsText(report),
                QFileInfo(report.pdfPath).fileName(), signaturesText(report)},
               report.id);
        // item() returns null for a cell without an item, so SetRow has to fill the row first.
        table->item(row, FileColumn)->setToolTip(QDir::toNativeSeparators(report.pdfPath));
        table->item(row, SignaturesColumn)->setToolTip(signaturesText(report));
    }
    // A refilled table can put another report under the same selection, so the button is judged
    // anew.
    offerSigning();
}
