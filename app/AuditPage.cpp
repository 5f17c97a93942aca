/*
 * Shows the rows of the library's audit trail that a serial, an event and two dates pick out, and
 * verifies, exports or reviews them on request. Readings go through LibraryWorker::Ask as a pair
 * of functions: the first gets the opened library and returns plain data, the second takes that
 * data and touches the widgets. A search numbers itself with `asked`, so that a late answer cannot
 * replace a newer one, and leaves its rows in `shown`, which is what the export writes.
 * SetLibrary() has to come first: without a worker, searching, verifying, exporting and reviewing
 * return at once.
 */
#include "app/AuditPage.h"

#include "app/AuditedOutput.h"

#include "app/LibraryPage.h"
#include "app/SignDialog.h"
#include "base/Language.h"
#include "base/OutputRefusal.h"
#include "base/Sha256.h"
#include "library/AuditText.h"
#include "library/LibraryWorker.h"
#include "model/DurableFile.h"
#include "reports/SigningSequence.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

using namespace LibraryWidgets;

namespace {
// The header list in Retranslate() and the cell list in showRows() must both keep to this count
// and the same order. DetailsColumn counts from zero, so it moves whenever a column is put before
// the details.
constexpr int DetailsColumn = 7, Columns = 9;

// Converts no time zone: the caller passes the time already as UTC or local. An invalid time gives
// an empty string, so a row whose time cannot be parsed has blank time cells.
QString TimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}
} // namespace

// The widgets are created with the page as parent, which deletes them with it. The body names,
// styles and connects them, and leaves the texts to Retranslate() at the end, because that one
// needs the first item of the event list to exist.
AuditPage::AuditPage(QWidget *parent)
    : QWidget(parent), serialLabel(new QLabel(this)), serialEdit(new QLineEdit(this)),
      kindLabel(new QLabel(this)), kindCombo(new QComboBox(this)), fromLabel(new QLabel(this)),
      fromEdit(DateField(this, "auditFromEdit")), toLabel(new QLabel(this)),
      toEdit(DateField(this, "auditToEdit")), searchButton(new QPushButton(this)),
      messageLabel(new QLabel(this)), verifyLabel(new QLabel(this)), table(Table(this, "auditTable")),
      verifyButton(new QPushButton(this)), exportButton(new QPushButton(this)),
      reviewButton(new QPushButton(this)), reviewLabel(new QLabel(this)), reviewing(new SigningProgram(this))
{
    reviewButton->setObjectName("reviewButton");
    reviewLabel->setObjectName("reviewMessage");
    serialEdit->setObjectName("auditSerialEdit");
    serialEdit->setStyleSheet(FieldStyle);
    serialEdit->setClearButtonEnabled(true);
    serialEdit->setMinimumWidth(120);
    kindCombo->setObjectName("auditKindCombo");
    kindCombo->setStyleSheet(FieldStyle + DropDownStyle);
    // The entry for every event carries no data, so currentData() turns into an empty string and
    // sets no filter. Retranslate() names it by index 0, so it has to stay first.
    kindCombo->addItem(QString());
    // The kind's name is both the text and the data: the same word is shown, put in the query and
    // handed to the signing program.
    for (const QString &kind : Library::AuditKindNames())
        kindCombo->addItem(kind, kind);
    searchButton->setObjectName("auditSearchButton");
    verifyButton->setObjectName("verifyButton");
    exportButton->setObjectName("exportCsvButton");
    for (QPushButton *button : {searchButton, verifyButton, exportButton, reviewButton})
        button->setStyleSheet(ButtonStyle12);
    messageLabel->setObjectName("auditMessage");
    verifyLabel->setObjectName("verifyResult");
    // Hidden labels take no room in the layout, so the table has the space until there is
    // something to say.
    for (QLabel *label : {messageLabel, verifyLabel, reviewLabel}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->hide();
    }
    messageLabel->setStyleSheet(LabelStyle);
    buildLayout();
    connect(searchButton, &QPushButton::clicked, this, &AuditPage::Refresh);
    connect(serialEdit, &QLineEdit::returnPressed, this, &AuditPage::Refresh);
    connect(verifyButton, &QPushButton::clicked, this, &AuditPage::verify);
    connect(exportButton, &QPushButton::clicked, this, &AuditPage::exportCsv);
    connect(reviewButton, &QPushButton::clicked, this, &AuditPage::review);
    // Connected once for the page's life rather than at each start, so one review gives one
    // answer. The button comes back whether or not the signing succeeded.
    connect(reviewing, &SigningProgram::Finished, this, [this](bool signedOk, const QString &said) {
        reviewLabel->setText(said);
        reviewLabel->setStyleSheet(signedOk ? LabelStyle : ProblemLabelStyle);
        reviewButton->setEnabled(true);
        Refresh(); // the review is a row of the trail
    });
    Retranslate();
}

void AuditPage::buildLayout()
{
    // Two rows of filters, as on the downloads page, to keep within the window's width.
    auto *serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(serialEdit, 1);
    serialRow->addWidget(kindLabel);
    serialRow->addWidget(kindCombo);
    serialRow->addWidget(searchButton);
    QHBoxLayout *datesRow = LibraryWidgets::DatesRow(fromLabel, fromEdit, toLabel, toEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(verifyButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(reviewButton);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(serialRow);
    layout->addLayout(datesRow);
    layout->addWidget(messageLabel);
    layout->addWidget(verifyLabel);
    layout->addWidget(reviewLabel);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
}

void AuditPage::Retranslate()
{
    serialLabel->setText(tr("Заводской номер:"));
    kindLabel->setText(tr("Событие:"));
    kindCombo->setItemText(0, tr("все"));
    fromLabel->setText(tr("с"));
    toLabel->setText(tr("по"));
    searchButton->setText(tr("НАЙТИ"));
    verifyButton->setText(tr("ПРОВЕРИТЬ"));
    exportButton->setText(tr("ЭКСПОРТ CSV"));
    reviewButton->setText(tr("ПОДПИСАТЬ ПРОВЕРКУ"));
    // What happened to which logger comes first; who did it, the details and the hash follow.
    table->setColumnCount(Columns);
    table->setHorizontalHeaderLabels({tr("№"), tr("Время (UTC)"), tr("Время (местное)"), tr("Событие"),
                                      tr("Прибор"), tr("Пользователь"), tr("Компьютер"), tr("Подробности"),
                                      tr("Хэш")});
    // The details contain translated words, so a visible table is read again in the new language.
    // During construction the page is not yet visible and nothing is asked.
    if (isVisible())
        Refresh();
}

// Drops what came from the library before, so that its rows cannot be exported into the new one.
// It asks for nothing itself; the rows come with the next Refresh().
void AuditPage::SetLibrary(Library::LibraryWorker *worker)
{
    library = worker;
    verifyLabel->hide();
    say(QString());
    shown.clear();
    table->setRowCount(0);
}

// An empty text hides the label instead of leaving a blank line above the table.
void AuditPage::say(const QString &text)
{
    messageLabel->setText(text);
    messageLabel->setVisible(!text.isEmpty());
}

void AuditPage::Refresh()
{
    ask(QString());
}

// The note travels with the question: the page first says that it is reading, then shows the note
// on success or the error in its place. This is how the outcome of an export stays in view
// although a new search follows it.
void AuditPage::ask(const QString &note)
{
    if (!library)
        return;
    Library::AuditQuery query;
    // The fields are read here, and the library function gets a copy of the query, so it never
    // touches a widget. The same day in both date fields covers that whole day, from 00:00:00.000
    // to 23:59:59.999.
    query.serialText = serialEdit->text().trimmed();
    query.from = Bound(fromEdit, false);
    query.to = Bound(toEdit, true);
    query.kind = kindCombo->currentData().toString();
    // Two quick searches take, say, tickets 1 and 2. When answer 1 arrives, `asked` is already 2
    // and the answer is dropped, so the page goes on saying that it is reading until answer 2
    // comes.
    const quint64 ticket = ++asked;
    say(tr("Чтение библиотеки…"));
    // The table still holds the previous search's rows while the new one runs; showRows() enables
    // the export again if any rows come.
    exportButton->setEnabled(false);
    struct Rows
    {
        QVector<Library::AuditRow> rows;
        QString error;
    };
    library->Ask(
        this,
        [query](const Library::OpenedLibrary &opened) {
            // The problem of opening is the error to start with, so without a library the answer
            // has no rows and already tells why.
            Rows found{{}, opened.problem};
            if (opened.library)
                found.rows = opened.library->AuditRows(query, found.error);
            return found;
        },
        [this, ticket, serial = query.serialText, note](const Rows &found) {
            if (ticket != asked)
                return;
            // After a failure the rows are normally empty too, so the table is cleared and the
            // message alone remains.
            showRows(found.rows, serial);
            say(found.error.isEmpty() ? note : tr("Библиотека недоступна: %1").arg(found.error));
            emit Answered();
        });
}

// Keeps the rows together with the serial they were asked by. The field may have been edited
// since, and the export must be recorded under the serial that picked these rows.
void AuditPage::showRows(const QVector<Library::AuditRow> &rows, const QString &serial)
{
    shown = rows;
    shownSerial = serial;
    table->setRowCount(shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        const Library::AuditRow &audit = shown[row];
        const QDateTime at = QDateTime::fromString(audit.at, Qt::ISODateWithMs);
        const QString details = Library::AuditDetailsText(audit, tr("без изменений"));
        SetRow(table, row,
               {QString::number(audit.seq), TimeText(at.toUTC()), TimeText(at.toLocalTime()), audit.kind,
                audit.serialText, audit.user, audit.host, details, audit.hash},
               audit.seq);
        table->item(row, DetailsColumn)->setToolTip(details);
    }
    exportButton->setEnabled(!shown.isEmpty());
}

// The review is made by a separate program that repeats the search, so it gets the filters as
// options and not the rows in the table. The arguments are collected before the dialog opens. With
// only the serial 12345 typed, the options after the folder are just "--serial 12345".
void AuditPage::review()
{
    if (!library)
        return;
    const QString folder = Dialogs::DocumentsFolder();
    QStringList arguments{QStringLiteral("--library"), library->Uri(), QStringLiteral("audit"),
                          QStringLiteral("--report"), folder};
    if (!serialEdit->text().trimmed().isEmpty())
        arguments << QStringLiteral("--serial") << serialEdit->text().trimmed();
    if (!kindCombo->currentData().toString().isEmpty())
        arguments << QStringLiteral("--event") << kindCombo->currentData().toString();
    // Bound() serves only to tell a chosen date from "no limit"; an unlimited side adds no option.
    // The date itself goes as a plain day, such as 2024-03-05.
    for (const auto &[option, field] : {std::pair{"--from", fromEdit}, std::pair{"--to", toEdit}})
        if (Bound(field, false).isValid())
            arguments << QLatin1String(option) << field->date().toString(QStringLiteral("yyyy-MM-dd"));
    const int reviewed = 1; // the meaning of a review in the default sequence
    // The key and the text must come from the same index, or the dialog would show one meaning and
    // sign with another.
    auto *dialog = new SignDialog(tr("журнал: строки поиска"), QDir::toNativeSeparators(folder),
                                  TSigningSequence::Default().meanings[reviewed].key,
                                  TSigningSequence::Default().Text(reviewed, Language::EnglishInUse()), this);
    // open() returns at once, so the dialog has to outlive this method; it is created on the heap
    // and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only acceptance is connected: a dismissed dialog starts nothing. The nickname and password
    // are read here, while the dialog still exists.
    connect(dialog, &QDialog::accepted, this, [this, dialog, arguments] {
        reviewLabel->setText(tr("Подпись проверки журнала…"));
        reviewLabel->setStyleSheet(LabelStyle);
        reviewLabel->show();
        // Stays off until Finished, so that a second review cannot be started from the page
        // meanwhile.
        reviewButton->setEnabled(false);
        reviewing->Start(QStringLiteral("tevrok-vialto-library"), arguments, dialog->Nickname(),
                         dialog->Password());
    });
    dialog->open();
}

// Needs no ticket as a search does: the button is off until the answer comes, so one verification
// runs at a time.
void AuditPage::verify()
{
    if (!library)
        return;
    // Every download's bytes are hashed again: a large library takes a while.
    verifyButton->setEnabled(false);
    verifyLabel->setText(tr("Проверка библиотеки…"));
    verifyLabel->setStyleSheet(LabelStyle);
    verifyLabel->show();
    library->Ask(
        this,
        [](const Library::OpenedLibrary &opened) {
            Library::VerifyResult result;
            // A library that could not be opened is reported as a failed verification, with the
            // reason as its only problem.
            if (opened.library)
                result = opened.library->Verify();
            else
                result = {false, {opened.problem}, {}};
            return result;
        },
        [this](const Library::VerifyResult &result) {
            // The verdict comes first, then one line for each problem, then the head of the chain.
            // Two problems thus make four lines, and an intact library makes two.
            QStringList lines;
            if (result.ok)
                lines << tr("Библиотека цела");
            else
                lines << tr("Библиотека повреждена:") << result.problems;
            lines << tr("Голова журнала: %1").arg(result.head.Text());
            verifyLabel->setText(lines.join(QLatin1Char('\n')));
            verifyLabel->setStyleSheet(result.ok ? LabelStyle : ProblemLabelStyle);
            verifyButton->setEnabled(true);
            emit Answered();
        });
}

namespace {
// On the library thread: the trail learns of the file before it appears, so
// no copy of it leaves unrecorded. What the page says afterwards.
QString WriteCsv(Library::LoggerLibrary &library, const QVector<Library::AuditRow> &rows,
                 const QString &serial, const QString &absolute)
{
    // The row count and format describe the export in the trail; WriteAudited() adds the path and
    // the hash of these same bytes.
    const AuditedOutput output =
        WriteAudited(&library, serial, {{"format", "audit-csv"}, {"rows", rows.size()}},
                     Library::AuditCsv(rows), absolute);
    // The first two outcomes return their text at once. NotWritten goes on below, where the text
    // depends on whether the trail took the failure.
    switch (output.outcome) {
    case AuditedOutput::NotRecorded:
        return AuditPage::tr("Файл не записан: журнал библиотеки не принял запись об экспорте: %1")
            .arg(output.error);
    case AuditedOutput::Written:
        return AuditPage::tr("Строки журнала (%1) сохранены в файл %2")
            .arg(rows.size())
            .arg(QDir::toNativeSeparators(absolute));
    case AuditedOutput::NotWritten:
        break;
    }
    // Path and reasons go in with a single arg() call, so that a "%2" inside a file name is not
    // taken for a place to fill.
    if (!output.failureUnrecorded.isEmpty())
        return AuditPage::tr("Файл %1 не записан: %2. Журнал библиотеки не принял запись об этом: %3")
            .arg(QDir::toNativeSeparators(absolute), output.error, output.failureUnrecorded);
    return AuditPage::tr("Файл %1 не записан: %2").arg(QDir::toNativeSeparators(absolute), output.error);
}
} // namespace

// Exports the rows in view, not a new search, so filters edited since the last search do not
// change the file.
void AuditPage::exportCsv()
{
    if (!library || shown.isEmpty())
        return;
    const QString path = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения журнала"), QDir(Dialogs::DocumentsFolder()).filePath("audit.csv"),
        tr("Таблица CSV (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // A refused path ends here, before the trail gets a row and before any file is touched.
    if (const QString refused = TOutputRefusal::Text(path, library->OwnFiles()); !refused.isEmpty()) {
        say(tr("Файл не записан: %1").arg(refused));
        emit Answered();
        return;
    }
    exportButton->setEnabled(false);
    // The rows and serial are copied into the question, so a search answered meanwhile cannot
    // change what is written. The path is made absolute first because it is recorded in the trail,
    // where a relative one would depend on the working directory.
    library->Ask(
        this,
        [rows = shown, serial = shownSerial,
         absolute = QFileInfo(path).absoluteFilePath()](const Library::OpenedLibrary &opened) {
            return opened.library ? WriteCsv(*opened.library, rows, serial, absolute)
                                  : tr("Файл не записан: %1").arg(opened.problem);
        },
        // The export's own row, when the search takes it; then what became of the file.
        [this](const QString &outcome) { ask(outcome); });
}
