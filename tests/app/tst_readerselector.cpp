/*
 * Drives the reader selection widget against a fake PC/SC service, so that each test decides what
 * readers exist and how the service answers. The fake is filled in before the API object and the
 * selector are built, because the checks read the widgets straight after construction, with no
 * waiting in between.
 */
#include "FakePcsc.h"
#include "app/ReaderSelector.h"
#include "nfc/NTAG_I2C_API.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

class TestReaderSelector : public QObject
{
    Q_OBJECT
private slots:
    void takesFirstReader();
    void withoutReaders_data();
    void withoutReaders();
};

void TestReaderSelector::takesFirstReader()
{
    FakePcsc pcsc;
    pcsc.readers = QStringList{"Virtual PCD 00 00", "Virtual PCD 00 01"};
    NTAG_I2C_API api;
    ReaderSelector selector(&api);
    auto *list = selector.findChild<QComboBox *>("readerList");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->isEnabled());
    QCOMPARE(api.Device().Reader().ReaderName(), QString("Virtual PCD 00 00"));
    QVERIFY(selector.findChild<QPushButton *>()->isEnabled());
    // Listing the readers must not leave a PC/SC context open.
    QCOMPARE(pcsc.OpenContexts(), 0);
    QCOMPARE(selector.windowTitle(), QString("Выбор NFC-считывателя"));
}

void TestReaderSelector::withoutReaders_data()
{
    QTest::addColumn<LONG>("establish");
    QTest::addColumn<bool>("readers");
    // The fake keeps its readers here, so the empty list can come only from the failed context.
    QTest::newRow("service not running") << LONG(SCARD_E_NO_SERVICE) << true;
    QTest::newRow("no reader attached") << LONG(SCARD_S_SUCCESS) << false;
}

void TestReaderSelector::withoutReaders()
{
    QFETCH(LONG, establish);
    QFETCH(bool, readers);
    FakePcsc pcsc;
    pcsc.establishStatus = establish;
    if (!readers)
        pcsc.readers.clear();
    NTAG_I2C_API api;
    ReaderSelector selector(&api);
    auto *list = selector.findChild<QComboBox *>("readerList");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QString("Считыватели не найдены"));
    QVERIFY(!list->isEnabled());
    const auto *model = qobject_cast<QStandardItemModel *>(list->model());
    // The mask gives zero only when both flags are clear: the placeholder must be neither enabled
    // nor selectable.
    QVERIFY(!(model->item(0)->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)));
    QVERIFY(!selector.findChild<QPushButton *>()->isEnabled());
    QCOMPARE(api.Device().Reader().ReaderName(), QString());
}

QTEST_MAIN(TestReaderSelector)
#include "tst_readerselector.moc"
