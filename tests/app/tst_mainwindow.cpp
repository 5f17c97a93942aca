#include "app/MainWindow.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void cleanup() { QApplication::removeTranslator(&MainWindow::Translator()); }

    void russianLocale_data();
    void russianLocale();
    void startsWithNoConnection();
    void languageButtonTogglesAndReturns();
    void forcedDisconnectRestoresGeometry();
    void connectedHidesExit();
    void geometryRules();

private:
    static QPushButton *button(MainWindow &w, const char *name) { return w.findChild<QPushButton *>(name); }
};

void TestMainWindow::russianLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("russian");
    QTest::newRow("ru_RU") << "ru_RU" << true;
    QTest::newRow("upper RU") << "RU" << true;
    QTest::newRow("mixed case") << "xx_Ru" << true;
    QTest::newRow("en_US") << "en_US" << false;
    QTest::newRow("de_DE") << "de_DE" << false;
    QTest::newRow("C") << "C" << false;
}

void TestMainWindow::russianLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, russian);
    QCOMPARE(MainWindow::IsRussianLocale(locale), russian);
}

void TestMainWindow::startsWithNoConnection()
{
    MainWindow w;
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    QCOMPARE(w.windowTitle(),
             russian ? QStringLiteral("Tevrok Vialto - Нет подключения") : QStringLiteral("Tevrok Vialto - No connection"));
    QCOMPARE(button(w, "languageButton")->text(), russian ? QStringLiteral("EN") : QStringLiteral("RU"));
    QVERIFY(!button(w, "exitButton")->isHidden());
    QVERIFY(button(w, "exitButton")->isEnabled());
}

void TestMainWindow::languageButtonTogglesAndReturns()
{
    MainWindow w;
    QPushButton *language = button(w, "languageButton");
    const QString startTitle = w.windowTitle();
    const QString startLabel = language->text();
    const QString otherLabel = startLabel == "EN" ? "RU" : "EN";

    QTest::mouseClick(language, Qt::LeftButton);
    QCOMPARE(language->text(), otherLabel);
    const QString english = "Tevrok Vialto - No connection";
    const QString russian = "Tevrok Vialto - Нет подключения";
    QCOMPARE(w.windowTitle(), startTitle == russian ? english : russian);
    QCOMPARE(button(w, "exitButton")->text(), startTitle == russian ? QStringLiteral("EXIT") : QStringLiteral("ВЫХОД"));

    QTest::mouseClick(language, Qt::LeftButton);
    QCOMPARE(language->text(), startLabel);
    QCOMPARE(w.windowTitle(), startTitle);
}

void TestMainWindow::forcedDisconnectRestoresGeometry()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect first = w.geometry();
    w.SetConnected(true, false);
    w.resize(first.width() - 100, first.height() - 100);
    QCOMPARE(w.width(), first.width() - 100);

    // Already disconnected: only a forced call re-applies the state.
    w.SetConnected(false, false);
    w.SetConnected(false, true);
    QTRY_COMPARE(w.size(), first.size());
    QVERIFY(!button(w, "exitButton")->isHidden());
}

void TestMainWindow::connectedHidesExit()
{
    MainWindow w;
    w.show();
    w.SetConnected(true, false);
    QVERIFY(button(w, "exitButton")->isHidden());
    QVERIFY(!button(w, "exitButton")->isEnabled());
    w.SetConnected(false, false);
    QVERIFY(!button(w, "exitButton")->isHidden());
}

void TestMainWindow::geometryRules()
{
    MainWindow w;
    const QRect available = w.screen()->availableGeometry();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(w.width(), 768);
    QCOMPARE(w.height(), int(available.height() * 0.95));
    QCOMPARE(w.frameGeometry().x(), primary.center().x() - 768 / 2);
    // Placed at the top; restoring the saved geometry may push it down by the
    // title bar so that the title stays on the screen.
    QVERIFY(w.frameGeometry().top() <= 30);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
