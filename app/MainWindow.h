#pragma once

// The single top-level window: shows how a logger is connected in its title,
// drives every refresh with its 500 ms poll, enables the device workspace only
// while a logger is connected and switches the interface language.

#include <QByteArray>
#include <QMainWindow>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTranslator;
class QVBoxLayout;
class TaskbarButton;
class TaskbarProgress;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void SetConnected(bool connected, bool force);
    void Retranslate();

    // A system locale whose name has "ru" in it keeps the Russian interface.
    static bool IsRussianLocale(const QString &localeName);
    // The one catalogue of the program, shared by every window.
    static QTranslator &Translator();

public slots:
    void OnVialtoStatePoll(bool force = false);
    void LanguageSelect_OnClick();

private:
    void placeOnScreen();
    void buildLayout();
    QString titlePrefix() const;

    QByteArray SavedGeometry;
    QVBoxLayout *mainLayout;
    QWidget *centralWidget;
    QLabel *productLabel;
    QLabel *logoLabel;
    TaskbarButton *taskbarButton;
    TaskbarProgress *taskbarProgress;
    QWidget *workspace;
    QPushButton *exitButton;
    QPushButton *languageButton;
    QTimer *pollTimer;
};
