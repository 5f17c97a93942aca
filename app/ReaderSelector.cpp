/*
 * Lists the available readers in a combo box and makes the current entry's text the reader name of
 * the tag object. The combo box's change signal carries the name: filling the list makes its first
 * entry current, and the dialog's slot passes the text on and enables the button. An empty text
 * takes the same path when there are no readers and disables the button.
 */
#include "app/ReaderSelector.h"

#include "nfc/NTAG_I2C_API.h"
#include "nfc/ReaderList.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Does nothing when the model is not a QStandardItemModel or has no such row.
void setEntryUsable(QComboBox *box, int row, bool usable)
{
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    if (QStandardItem *item = model ? model->item(row) : nullptr)
        item->setFlags(usable ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                              : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}
} // namespace

ReaderSelect::ReaderSelect(QWidget *parent) : QComboBox(parent) {}

void ReaderSelect::FillReaders()
{
    clear();
    addItems(ReaderList::Available());
    setEnabled(count() > 0);
    if (count() > 0)
        setEntryUsable(this, 0, true);
    else
        showNoReaders();
}

// addItem announces the placeholder as if it were a reader, so the empty text must be emitted
// after it to have the last word.
void ReaderSelect::showNoReaders()
{
    addItem(tr("Считыватели не найдены"));
    setEntryUsable(this, 0, false);
    // The placeholder became the current entry; the reader name must not be its text.
    emit currentTextChanged(QString());
}

ReaderSelector::ReaderSelector(NTAG_I2C_API *tag, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint), tagApi(tag)
{
    selectButton = new QPushButton(tr("Выбрать"), this);
    selectButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    readerList = new ReaderSelect(this);
    readerList->setObjectName("readerList");
    layout = new QVBoxLayout;

    setWindowTitle(tr("Выбор NFC-считывателя"));

    connect(selectButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(readerList, &QComboBox::currentTextChanged, this,
            &ReaderSelector::ReaderSelect_OnCurrentTextChanged);

    // Must follow the connections, or the first reader's name would never reach the tag object.
    FillReaders();

    layout->addWidget(readerList, 0, Qt::AlignCenter);
    layout->addWidget(selectButton, 0, Qt::AlignCenter);
    setLayout(layout);
}

void ReaderSelector::FillReaders()
{
    readerList->FillReaders();
}

void ReaderSelector::ReaderSelect_OnCurrentTextChanged(const QString &text)
{
    selectButton->setEnabled(!text.isEmpty());
    tagApi->Device().Reader().SetReaderName(text);
}
