#include "app/ReportsPage.h"

#include "app/LibraryPage.h"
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

QString TimeText(const QDateTime &utc)
{
    return utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}
} // namespace

ReportsPage::ReportsPage(QWidget *parent)
    : QWidget(parent), serialLabel(new QLabel(this)), serialEdit(new QLineEdit(this)),
      searchButton(new QPushButton(this)), messageLabel(new QLabel(this)), table(Table(this, "reportsTable"))
{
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
}

void ReportsPage::Retranslate()
{
    serialLabel->setText(tr("Заводской номер:"));
    searchButton->setText(tr("НАЙТИ"));
    SetHeaders(table, {tr("№"), tr("Прибор"), tr("Выдан"), tr("Ожидает подписи"), tr("Файл"), tr("Подписи")});
    showReports();
}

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
    const quint64 ticket = ++asked;
    say(tr("Чтение библиотеки…"));
    struct Found
    {
        QVector<Library::ReportSummary> reports;
        TSigningSequence sequence;
        QString error;
    };
    library->Ask(
        this,
        [serial = serialEdit->text().trimmed()](const Library::OpenedLibrary &opened) {
            // The deployment file is read here too: no disk on the window's thread.
            Found found{{}, LoadReportDeployment().signing.sequence, opened.problem};
            if (opened.library)
                found.reports = opened.library->Reports(serial, found.error);
            return found;
        },
        [this, ticket](const Found &found) {
            if (ticket != asked)
                return;
            shown = found.reports;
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

// The next meaning of the sequence; an unsigned report waits for none.
QString ReportsPage::waitsText(const Library::ReportSummary &report) const
{
    if (report.issuer.isEmpty())
        return tr("не подписан");
    const int next = 1 + report.signatures.size();
    if (next >= sequence.meanings.size())
        return tr("все подписи");
    return sequence.Text(next, Language::EnglishInUse());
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
        table->item(row, FileColumn)->setToolTip(QDir::toNativeSeparators(report.pdfPath));
        table->item(row, SignaturesColumn)->setToolTip(signaturesText(report));
    }
}
