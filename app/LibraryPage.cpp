/*
 * Shows the library's loggers and downloads, with the reports and the audit trail on two further
 * tabs, and supplies the date fields and tables that the audit page uses as well. ask() reads the
 * filters, queries the library through the worker and fills the tables from the answer; Refresh()
 * reads the loggers too, while a search reads only the downloads. Two separate counters tell which
 * answers are still wanted. Opening a download or a logger's history is left to whoever receives
 * the page's signals. SetLibrary() has to be called before anything can be listed.
 */
#include "app/LibraryPage.h"

#include "app/AuditPage.h"
#include "app/ReportsPage.h"
#include "library/LibraryWorker.h"
#include "model/ModelCodes.h"
#include "ui/Styles.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The earliest date of the date fields stands for "no limit".
const QDate NoLimit(2000, 1, 1);
// SetRow() stores the row's id under this role and openSelected() reads it back.
constexpr int IdRole = Qt::UserRole;
} // namespace

namespace LibraryWidgets {
QHBoxLayout *DatesRow(QLabel *fromLabel, QDateEdit *fromEdit, QLabel *toLabel, QDateEdit *toEdit)
{
    auto *row = new QHBoxLayout;
    row->addWidget(fromLabel);
    row->addWidget(fromEdit);
    row->addWidget(toLabel);
    row->addWidget(toEdit);
    row->addStretch(1);
    return row;
}

// Qt shows the special text when a field stands at its minimum, so a field at NoLimit reads "—".
// New fields start there, and a search is unlimited until a date is chosen.
QDateEdit *DateField(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("dd.MM.yyyy");
    edit->setCalendarPopup(true);
    edit->setMinimumDate(NoLimit);
    edit->setSpecialValueText(QStringLiteral("—"));
    edit->setDate(NoLimit);
    edit->setStyleSheet(FieldStyle);
    return edit;
}

// An invalid time means no limit on that side. For 05.03.2024 the lower bound is 00:00:00.000 and
// the upper 23:59:59.999, so both ends of a range include their whole day.
QDateTime Bound(const QDateEdit *field, bool upper)
{
    if (field->date() == NoLimit)
        return QDateTime();
    return QDateTime(field->date(), upper ? QTime(23, 59, 59, 999) : QTime(0, 0));
}

// The column count is set first, because the header items have to exist before they can get a
// tooltip. The tooltip shows a title that its column cuts short.
void SetHeaders(QTableWidget *table, const QStringList &headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    for (int column = 0; column < headers.size(); ++column)
        table->horizontalHeaderItem(column)->setToolTip(headers[column]);
}

// Read-only, with one whole row selected at a time; openSelected() counts on this when it takes
// the row of the first selected cell.
QTableWidget *Table(QWidget *parent, const char *name)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setStyleSheet(TableStyle);
    return table;
}

// The row must already exist in the table. The table owns the new items and deletes those they
// replace, so a refill leaks nothing. The id goes into each cell, so it can be read from any
// column.
void SetRow(QTableWidget *table, int row, const QStringList &cells, qint64 id)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells[column]);
        item->setToolTip(cells[column]); // the whole text of a cell cut to its column
        item->setData(IdRole, id);
        table->setItem(row, column, item);
    }
}
} // namespace LibraryWidgets

using namespace LibraryWidgets;

namespace {
// One decimal and a point whatever the locale: -18.04 becomes "-18.0".
QString Celsius(double value)
{
    return QString::number(value, 'f', 1);
}
} // namespace

LibraryPage::LibraryPage(QWidget *parent)
    : QWidget(parent), serialLabel(new QLabel(this)), serialEdit(new QLineEdit(this)),
      fromLabel(new QLabel(this)), fromEdit(DateField(this, "fromEdit")), toLabel(new QLabel(this)),
      toEdit(DateField(this, "toEdit")), violationsCheck(new QCheckBox(this)),
      searchButton(new QPushButton(this)), loggersTable(Table(this, "loggersTable")),
      downloadsTable(Table(this, "downloadsTable")), openButton(new QPushButton(this)),
      historyButton(new QPushButton(this)), messageLabel(new QLabel(this)), auditPage(new AuditPage(this)),
      reportsPage(new ReportsPage(this)), tabs(new QTabWidget(this))
{
    serialEdit->setObjectName("serialEdit");
    serialEdit->setStyleSheet(FieldStyle);
    serialEdit->setClearButtonEnabled(true);
    serialEdit->setMinimumWidth(120);
    violationsCheck->setObjectName("violationsCheck");
    searchButton->setObjectName("searchButton");
    openButton->setObjectName("openButton");
    historyButton->setObjectName("historyButton");
    historyButton->setEnabled(false);
    messageLabel->setObjectName("libraryMessage");
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(LabelStyle);
    for (QPushButton *button : {searchButton, openButton, historyButton})
        button->setStyleSheet(ButtonStyle12);
    auditPage->setObjectName("auditPage");
    reportsPage->setObjectName("reportsPage");
    tabs->setObjectName("libraryTabs");
    tabs->setStyleSheet(TabBarStyle.arg(12).arg(160).arg(20).arg(0));
    buildLayout();
    // The trail may be long: it is read when its page is looked at, as are the reports.
    connect(tabs, &QTabWidget::currentChanged, this, &LibraryPage::refreshShownTab);
    // A search leaves the logger list as it is, which keeps the selection there; only Refresh()
    // reads that list again.
    connect(searchButton, &QPushButton::clicked, this, [this] { ask(false); });
    connect(serialEdit, &QLineEdit::returnPressed, this, [this] { ask(false); });
    connect(openButton, &QPushButton::clicked, this, &LibraryPage::openSelected);
    connect(downloadsTable, &QTableWidget::cellDoubleClicked, this, &LibraryPage::openSelected);
    // The clicked serial becomes the filter, and the dates and the violations box still apply.
    // Setting the text does not emit returnPressed, so the search is asked for here.
    connect(loggersTable, &QTableWidget::cellClicked, this, [this](int row) {
        serialEdit->setText(loggersTable->item(row, 0)->text());
        historyButton->setEnabled(true);
        offerButtons();
        ask(false);
    });
    // The serial comes from the selected row and not from the field, which may have been edited
    // after the click.
    connect(historyButton, &QPushButton::clicked, this, [this] {
        const QList<QTableWidgetItem *> selected = loggersTable->selectedItems();
        if (!selected.isEmpty())
            emit HistoryRequested(loggersTable->item(selected.first()->row(), 0)->text());
    });
    Retranslate();
}

void LibraryPage::buildLayout()
{
    // Two rows, so that the page needs no more width than the workspace.
    auto *serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(serialEdit, 1);
    serialRow->addWidget(violationsCheck);
    serialRow->addWidget(searchButton);
    QHBoxLayout *datesRow = LibraryWidgets::DatesRow(fromLabel, fromEdit, toLabel, toEdit);
    // Created without a parent; addTab() below makes it a child of the tabs. Retranslate() finds
    // this tab by index 0, so it has to be added first.
    auto *downloadsView = new QWidget;
    auto *layout = new QVBoxLayout(downloadsView);
    layout->addLayout(serialRow);
    layout->addLayout(datesRow);
    layout->addWidget(messageLabel);
    // The stretch factors 1 and 2 give the downloads about twice the spare height of the loggers.
    layout->addWidget(loggersTable, 1);
    layout->addWidget(downloadsTable, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(openButton);
    buttons->addWidget(historyButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    tabs->addTab(downloadsView, QString());
    tabs->addTab(reportsPage, QString());
    tabs->addTab(auditPage, QString());
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(tabs);
}

void LibraryPage::Retranslate()
{
    tabs->setTabText(0, tr("ЗАГРУЗКИ"));
    tabs->setTabText(tabs->indexOf(reportsPage), tr("ОТЧЁТЫ"));
    tabs->setTabText(tabs->indexOf(auditPage), tr("ЖУРНАЛ"));
    reportsPage->Retranslate();
    auditPage->Retranslate();
    serialLabel->setText(tr("Заводской номер:"));
    fromLabel->setText(tr("с"));
    toLabel->setText(tr("по"));
    violationsCheck->setText(tr("только с нарушениями"));
    searchButton->setText(tr("НАЙТИ"));
    openButton->setText(tr("ОТКРЫТЬ"));
    historyButton->setText(tr("ВСЕ ЗНАЧЕНИЯ ПРИБОРА"));
    SetHeaders(loggersTable, {tr("Заводской номер"), tr("Модель"), tr("Последняя загрузка"), tr("Загрузок"),
                              tr("Нарушения")});
    SetHeaders(downloadsTable, {tr("Сохранено"), tr("Время прибора"), tr("Сессий"), tr("Значений"),
                                tr("Первое значение"), tr("Последнее значение"), tr("Нарушения"),
                                tr("Tмин,°C"), tr("Tмакс,°C"), tr("Рабочее место"), tr("Пользователь")});
    offerButtons();
    // The cells hold translated words such as the answers on violations, so a visible page is
    // filled again after a change of language.
    if (isVisible())
        Refresh();
}

// The other pages get the worker before Refresh(), which may ask the one that is shown for its
// rows at once.
void LibraryPage::SetLibrary(Library::LibraryWorker *worker)
{
    library = worker;
    auditPage->SetLibrary(worker);
    reportsPage->SetLibrary(worker);
    Refresh();
}

void LibraryPage::say(const QString &text)
{
    messageLabel->setText(text);
    messageLabel->setVisible(!text.isEmpty());
}

// Switching back to the downloads asks for nothing: they keep the rows of their last search.
void LibraryPage::refreshShownTab()
{
    if (tabs->currentWidget() == auditPage)
        auditPage->Refresh();
    else if (tabs->currentWidget() == reportsPage)
        reportsPage->Refresh();
}

void LibraryPage::Refresh()
{
    ask(true);
    refreshShownTab();
}

namespace {
// What the library thread found for the page.
struct Listing
{
    QVector<Library::LoggerSummary> loggers;
    QVector<Library::DownloadSummary> downloads;
    QString error;
};
} // namespace

// The loggers and the downloads have tickets of their own. From zero, a Refresh() takes 1 and 1,
// and a search right after it takes only downloads ticket 2. The first answer then still fills the
// logger list, but its downloads are dropped in favour of the second. A loggers ticket of 0 marks
// a question that did not ask for them.
void LibraryPage::ask(bool withLoggers)
{
    if (!library)
        return;
    Library::DownloadQuery query;
    query.serialText = serialEdit->text().trimmed();
    query.from = Bound(fromEdit, false);
    query.to = Bound(toEdit, true);
    query.violationsOnly = violationsCheck->isChecked();
    const quint64 loggersTicket = withLoggers ? ++loggersAsked : 0;
    const quint64 downloadsTicket = ++downloadsAsked;
    say(tr("Чтение библиотеки…"));
    // The downloads in view belong to the previous search until the answer comes; showDownloads()
    // enables the button again if there are any.
    openButton->setEnabled(false);
    offerButtons();
    library->Ask(
        this,
        [withLoggers, query](const Library::OpenedLibrary &opened) {
            Listing listing;
            // Opening, loggers and downloads share one error. The downloads are read only while it
            // is empty, so the first reason is the one shown.
            listing.error = opened.problem;
            if (!opened.library)
                return listing;
            if (withLoggers)
                listing.loggers = opened.library->Loggers(listing.error);
            if (listing.error.isEmpty())
                listing.downloads = opened.library->Downloads(query, listing.error);
            return listing;
        },
        [this, loggersTicket, downloadsTicket](const Listing &listing) {
            if (loggersTicket != 0 && loggersTicket == loggersAsked) {
                showLoggers(listing.loggers);
                // Judged by the loggers, which no filter narrows: a search without hits does not
                // make the library empty. It is set before answerText() below reads it.
                libraryEmpty = listing.error.isEmpty() && listing.loggers.isEmpty();
            }
            if (downloadsTicket != downloadsAsked)
                return;
            showDownloads(listing.downloads);
            say(answerText(listing.error));
            emit Answered();
        });
}

// An error comes before the hint about an empty library. The empty string hides the message, so a
// search without hits shows just an empty table.
QString LibraryPage::answerText(const QString &error) const
{
    if (!error.isEmpty())
        return tr("Библиотека недоступна: %1").arg(error);
    if (libraryEmpty)
        return tr("Библиотека пока пуста. Здесь появятся загрузки приборов: каждая загрузка архива по NFC, "
                  "каждый подключённый USB-прибор и файлы, добавленные командой "
                  "\"tevrok-vialto-library import\".");
    return QString();
}

// A button that cannot act says in its tooltip what it needs.
void LibraryPage::offerButtons()
{
    openButton->setToolTip(openButton->isEnabled() ? QString() : tr("Выберите загрузку в списке"));
    historyButton->setToolTip(historyButton->isEnabled() ? QString()
                                                         : tr("Выберите прибор в верхнем списке"));
}

void LibraryPage::showLoggers(const QVector<Library::LoggerSummary> &loggers)
{
    // Emptying the table first also drops the selection. With no logger selected the history
    // button goes off, and the next click on a logger enables it.
    loggersTable->setRowCount(0);
    historyButton->setEnabled(false);
    offerButtons();
    loggersTable->setRowCount(loggers.size());
    for (int row = 0; row < loggers.size(); ++row) {
        const Library::LoggerSummary &logger = loggers[row];
        SetRow(loggersTable, row,
               {logger.serialText, ModelName(logger.model),
                logger.lastDownload.toLocalTime().toString("dd.MM.yyyy hh:mm"),
                QString::number(logger.downloads), logger.violations ? tr("Да") : tr("Нет")});
    }
}

void LibraryPage::showDownloads(const QVector<Library::DownloadSummary> &downloads)
{
    downloadsTable->setRowCount(downloads.size());
    for (int row = 0; row < downloads.size(); ++row) {
        const Library::DownloadSummary &d = downloads[row];
        // A download without values has no lowest or highest temperature, so those cells stay
        // blank instead of showing a number. The id is what OpenRequested later carries.
        SetRow(downloadsTable, row,
               {d.storedAt.toLocalTime().toString("dd.MM.yyyy hh:mm"), d.loggerTime,
                QString::number(d.sessions), QString::number(d.values), d.firstValue, d.lastValue,
                d.violations ? tr("Да") : tr("Нет"), d.values ? Celsius(d.minimum) : QString(),
                d.values ? Celsius(d.maximum) : QString(), d.workstation, d.user},
               d.id);
    }
    openButton->setEnabled(!downloads.isEmpty());
    offerButtons();
}

// Without a selection the only row is taken, if there is just one. With several rows and none
// selected the row is -1 and nothing is opened.
void LibraryPage::openSelected()
{
    const QList<QTableWidgetItem *> selected = downloadsTable->selectedItems();
    const int row = selected.isEmpty() ? (downloadsTable->rowCount() == 1 ? 0 : -1) : selected.first()->row();
    if (row >= 0)
        emit OpenRequested(downloadsTable->item(row, 0)->data(IdRole).toLongLong());
}
