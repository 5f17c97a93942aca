/*
 * Runs one series of logger configurations in a dialog and saves its outcome. The settings come
 * from the editor or from a template file, and takeTemplate lets the series start only when they
 * check out. start creates the SettingsSeries, whose signals then drive the status text and the
 * table until Ended arrives. Finishing is only a request, so the summary, the save buttons and the
 * close button wait for onEnded. The finished series stays in memory, because save reads its
 * record and start refuses while one exists.
 */
#include "app/SeriesDialog.h"

#include "app/AuditedOutput.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "base/OutputRefusal.h"
#include "library/LoggerLibrary.h"
#include "model/ModelCodes.h"
#include "reports/ConfigurationRecord.h"
#include "session/LoggerSession.h"
#include "session/SettingsSeries.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {
QLabel *Label(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(LabelStyle);
    return label;
}
} // namespace

// build comes first, since Retranslate and takeTemplate both write to widgets it creates. The
// empty path marks the settings as the editor's.
SeriesDialog::SeriesDialog(LoggerSession *session, LibraryRecorder *recorder, const SettingsRecord &edited,
                           quint32 model, Attached attached, QWidget *parent)
    : QDialog(parent), session(session), recorder(recorder), attached(std::move(attached)),
      checked(SeriesTemplate::FromEditor(edited, model))
{
    setObjectName("seriesDialog");
    build();
    Retranslate();
    takeTemplate(checked, QString());
}

// Defined here, where SettingsSeries is a complete type: the header only declares it, and
// unique_ptr cannot delete an incomplete one.
SeriesDialog::~SeriesDialog() = default;

void SeriesDialog::build()
{
    setStyleSheet("background-color: rgb(235,236,236);");
    sourceLabel = Label(this, "sourceLabel");
    problemsLabel = Label(this, "problemsLabel");
    problemsLabel->setStyleSheet(ProblemLabelStyle);
    statusLabel = Label(this, "statusLabel");
    statusLabel->setStyleSheet(TitleTextStyle);
    statusLabel->setAlignment(Qt::AlignCenter);
    table = LibraryWidgets::Table(this, "seriesTable");
    templateButton = StyledButton(this, "templateButton");
    startButton = StyledButton(this, "startButton");
    finishButton = StyledButton(this, "finishButton");
    csvButton = StyledButton(this, "csvButton");
    pdfButton = StyledButton(this, "pdfButton");
    closeButton = StyledButton(this, "closeButton");
    // There is nothing to finish before start, and nothing to save before onEnded finds lines.
    finishButton->setEnabled(false);
    csvButton->setEnabled(false);
    pdfButton->setEnabled(false);
    connect(templateButton, &QPushButton::clicked, this, &SeriesDialog::chooseTemplate);
    connect(startButton, &QPushButton::clicked, this, &SeriesDialog::start);
    connect(finishButton, &QPushButton::clicked, this, &SeriesDialog::finish);
    connect(csvButton, &QPushButton::clicked, this, [this] { save(false); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { save(true); });
    // The button shares reject with the Escape key, so both meet the same check for a running
    // series.
    connect(closeButton, &QPushButton::clicked, this, &SeriesDialog::reject);

    auto *source = new QHBoxLayout;
    source->addWidget(sourceLabel, 1);
    source->addWidget(templateButton);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {startButton, finishButton, csvButton, pdfButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addWidget(problemsLabel);
    layout->addWidget(statusLabel);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    resize(1100, 560);
}

void SeriesDialog::Retranslate()
{
    setWindowTitle(tr("Настройка серии"));
    templateButton->setText(tr("ВЫБРАТЬ ШАБЛОН"));
    startButton->setText(tr("НАЧАТЬ СЕРИЮ"));
    finishButton->setText(tr("ЗАВЕРШИТЬ СЕРИЮ"));
    csvButton->setText(tr("СОХРАНИТЬ CSV"));
    pdfButton->setText(tr("СОХРАНИТЬ ЖУРНАЛ PDF"));
    closeButton->setText(tr("ЗАКРЫТЬ"));
    // The column order is the one addRow fills, and addRow colours the result by its index, 3, so
    // they change together. The count is set first because labels reach only columns that exist.
    table->setColumnCount(7);
    table->setHorizontalHeaderLabels({tr("№"), tr("Заводской номер"), tr("Модель"), tr("Результат"),
                                      tr("Время"), tr("Секунд"), tr("Причина")});
}

void SeriesDialog::chooseTemplate()
{
    const QString path = Dialogs::Current().OpenFileName(
        this, tr("Открыть файл шаблона"), Dialogs::DocumentsFolder(), tr("Файл шаблона (*.tpl)"));
    if (path.isEmpty())
        return;
    // Both buttons wait for the answer: a series started now would use the settings from before
    // the choice. takeTemplate sets them again.
    templateButton->setEnabled(false);
    startButton->setEnabled(false);
    QPointer<SeriesDialog> self(this);
    // The file is read and checked on a pool thread, so a slow disk does not stall the window. The
    // result returns by a queued call, since widgets may be touched only in the dialog's thread.
    QThreadPool::globalInstance()->start([self, path] {
        const SeriesTemplate::Checked read = SeriesTemplate::CheckFile(path);
        QMetaObject::invokeMethod(self, [self, read, path] {
            if (self)
                self->takeTemplate(read, path);
        });
    });
}

// Replaces the current settings even when the new ones are unusable: the problems are then listed
// and start is disabled, while another template can still be chosen.
void SeriesDialog::takeTemplate(const SeriesTemplate::Checked &taken, const QString &path)
{
    checked = taken;
    templatePath = path;
    // An empty path gives an empty name, which selects the wording for the editor's values.
    const QString name = QFileInfo(path).fileName();
    sourceLabel->setText(name.isEmpty()
                             ? tr("Настройки: значения редактора (%1)").arg(ModelName(checked.model))
                             : tr("Настройки: шаблон %1 (%2)").arg(name, ModelName(checked.model)));
    problemsLabel->setText(checked.Usable() ? QString()
                                            : tr("Серию не начать:\n%1").arg(checked.problems.join('\n')));
    problemsLabel->setVisible(!checked.Usable());
    templateButton->setEnabled(true);
    startButton->setEnabled(checked.Usable());
    statusLabel->setText(checked.Usable() ? tr("Нажмите «НАЧАТЬ СЕРИЮ» и подносите логгеры по одному")
                                          : QString());
}

void SeriesDialog::start()
{
    // The second test matters after the end too: series is never reset, so one dialog runs one
    // series.
    if (!checked.Usable() || series)
        return;
    series = std::make_unique<SettingsSeries>(session, checked, QFileInfo(templatePath).fileName());
    const Library::Actor actor = Library::Actor::Current();
    series->SetActor(actor.user, actor.host);
    // Connected before Start, so that a signal sent from within it is not lost.
    connect(series.get(), &SettingsSeries::LoggerArrived, this, &SeriesDialog::onLoggerArrived);
    connect(series.get(), &SettingsSeries::LoggerHandled, this, &SeriesDialog::onLoggerHandled);
    connect(series.get(), &SettingsSeries::Ended, this, &SeriesDialog::onEnded);
    templateButton->setEnabled(false);
    startButton->setEnabled(false);
    finishButton->setEnabled(true);
    closeButton->setEnabled(false);
    sayNext(QString());
    // The window is told to hold back before the series begins. attached is asked only now, so
    // that Start gets what is present at this moment and not when the dialog opened.
    emit Running(true);
    const auto [tagPresent, volume] = attached();
    series->Start(tagPresent, volume);
}

void SeriesDialog::sayNext(const QString &before)
{
    const QString next = tr("Поднесите следующий логгер к считывателю или подключите его по USB");
    statusLabel->setText(before.isEmpty() ? next : before + "\n" + next);
}

void SeriesDialog::onLoggerArrived()
{
    statusLabel->setText(tr("Логгер настраивается: не убирайте его"));
}

// The line goes to the recorder first, with the series it belongs to, then to the table. A logger
// handled twice gives two rows; nothing here merges them.
void SeriesDialog::onLoggerHandled(const SeriesLine &line)
{
    recorder->RecordSeriesLine(line, series->Record());
    addRow(line);
    sayNext(tr("%1: %2. Уберите его.").arg(line.serialText, SeriesLine::ResultText(line.result)));
}

void SeriesDialog::addRow(const SeriesLine &line)
{
    // With 4 rows present the new index is 4 and the number shown is 5.
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    // The reason last: it takes the rest of the width, and its whole text shows on hover.
    LibraryWidgets::SetRow(table, row,
                           {QString::number(row + 1), line.serialText, ModelName(line.model),
                            SeriesLine::ResultText(line.result), line.at.toString("dd.MM.yyyy HH:mm:ss"),
                            QString::number(line.seconds, 'f', 1), line.reason});
    // Anything but Configured turns red, refusals and failures alike.
    if (line.result != SeriesLine::Result::Configured)
        table->item(row, 3)->setForeground(QColor(200, 0, 0));
    table->scrollToBottom();
}

// Asks the series to stop; onEnded does the rest when Ended arrives. Both the button and reject
// come here.
void SeriesDialog::finish()
{
    if (!series)
        return;
    finishButton->setEnabled(false);
    // Written before Finish is called: should Ended come from within that call, the summary must
    // be the text that stays.
    if (series->LoggerInHand())
        statusLabel->setText(tr("Серия завершится, когда логгер в работе будет настроен"));
    series->Finish();
}

void SeriesDialog::onEnded()
{
    const SeriesRecord &record = series->Record();
    statusLabel->setText(tr("Серия завершена. Настроено: %1, отказов: %2, сбоев: %3")
                             .arg(record.Count(SeriesLine::Result::Configured))
                             .arg(record.Count(SeriesLine::Result::Refused))
                             .arg(record.Count(SeriesLine::Result::Failed)));
    // A series that met no logger has no lines, so its save buttons stay off. The start and
    // template buttons are not enabled again.
    closeButton->setEnabled(true);
    csvButton->setEnabled(!record.lines.isEmpty());
    pdfButton->setEnabled(!record.lines.isEmpty());
    emit Running(false);
}

void SeriesDialog::reject()
{
    // A series ends before the dialog goes: the logger in hand is finished first.
    if (series && series->Running()) {
        // Only a request: the dialog stays open, shows the summary on Ended and closes at the next
        // reject. Escape gets here even while the close button is disabled.
        finish();
        return;
    }
    QDialog::reject();
}

void SeriesDialog::save(bool pdf)
{
    // onEnded is what first enables the buttons leading here, so series exists. The record is
    // copied because the task given to the worker may outlive this call.
    const SeriesRecord record = series->Record();
    const QString suggested =
        QStringLiteral("series-%1.%2").arg(record.started.toString("yyyyMMdd-HHmmss"), pdf ? "pdf" : "csv");
    const QString path = Dialogs::Current().SaveFileName(
        this, pdf ? tr("Файл для журнала настройки") : tr("Файл для списка логгеров"),
        QDir(Dialogs::DocumentsFolder()).filePath(suggested),
        pdf ? tr("Документ PDF (*.pdf)") : tr("Таблица CSV (*.csv)"), pdf ? "pdf" : "csv");
    if (path.isEmpty())
        return;
    // The template read is an input too.
    QStringList inputs = recorder->OwnFiles() << templatePath;
    if (protectedFiles)
        inputs << protectedFiles();
    // With the editor's values templatePath is empty and is dropped here, as no file stands behind
    // it.
    inputs.removeAll(QString());
    // A non-empty text refuses the chosen path: nothing is asked of the worker, yet Saved still
    // carries the outcome. A cancelled choice emits nothing.
    if (const QString refused = TOutputRefusal::Text(path, inputs); !refused.isEmpty()) {
        statusLabel->setText(tr("Файл не записан: %1").arg(refused));
        emit Saved(statusLabel->text());
        return;
    }
    // Off until the answer comes, so this dialog has one save in progress at a time.
    csvButton->setEnabled(false);
    pdfButton->setEnabled(false);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The first function works on captured copies and touches no widget; the text it returns is
    // what the second one shows.
    recorder->Worker().Ask(
        this,
        [record, pdf, absolute](const Library::OpenedLibrary &opened) {
            // CSV bytes are made at once and the signer stays empty. For PDF,
            // IssueConfigurationRecord is handed both to fill, and its failure returns before
            // WriteAudited is reached.
            QByteArray bytes = pdf ? QByteArray() : ConfigurationRecordCsv(record);
            QString signer, error;
            if (pdf && !IssueConfigurationRecord(record, LoadReportDeployment(), bytes, signer, error))
                return tr("Файл не записан: %1").arg(error);
            const AuditedOutput output = WriteAudited(
                opened.library, QString(),
                {{"format", pdf ? "series-pdf" : "series-csv"}, {"series", record.id}, {"signer", signer}},
                bytes, absolute);
            // NotRecorded means the library did not take the entry, so there is no file.
            // NotWritten leaves the switch for the return below, which names the path and the
            // error.
            switch (output.outcome) {
            case AuditedOutput::Written:
                return tr("Сохранено в файл %1").arg(QDir::toNativeSeparators(absolute));
            case AuditedOutput::NotRecorded:
                return tr("Файл не записан: журнал библиотеки не принял запись об экспорте: %1")
                    .arg(output.error);
            case AuditedOutput::NotWritten:
                break;
            }
            return tr("Файл %1 не записан: %2").arg(QDir::toNativeSeparators(absolute), output.error);
        },
        [this](const QString &outcome) {
            statusLabel->setText(outcome);
            csvButton->setEnabled(true);
            pdfButton->setEnabled(true);
            emit Saved(outcome);
        });
}
