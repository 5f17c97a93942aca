#include "app/MainWindow.h"

#include "app/HistoryPage.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "app/ShrinkingPicture.h"
#include "app/VialtoWidgets.h"
#include "data/TGetDataWidgets.h"
#include "library/LoggerLibrary.h"
#include "model/LoggerFile.h"
#include "panels/TSettings.h"
#include "session/LoggerSession.h"
#include "ui/Dialogs.h"
#include "ui/PlatformWindow.h"
#include "ui/Styles.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(QWidget *parent, LoggerLink::Threading threading)
    : QMainWindow(parent), link(std::make_unique<LoggerLink>(threading)),
      session(std::make_unique<LoggerSession>(link.get()))
{
    mainLayout = new QVBoxLayout;
    centralWidget = new QWidget(this);
    productLabel = new ShrinkingPicture(this);
    productLabel->setObjectName("productLabel");
    logoLabel = new QLabel(this);
    taskbarButton = new TaskbarButton(this);
    taskbarProgress = taskbarButton->progress();
    workspace = new VialtoWidgets(session.get(), taskbarProgress, this);
    workspace->setObjectName("workspace");
    exitButton = new QPushButton(this);
    exitButton->setObjectName("exitButton");
    languageButton = new QPushButton("EN", this);
    languageButton->setObjectName("languageButton");
    closeFileButton = new QPushButton(this);
    closeFileButton->setObjectName("closeFileButton");
    closeFileButton->hide();
    setAcceptDrops(true);
    pollTimer = new QTimer(this);
    recorder = new LibraryRecorder(session.get(), Library::LoggerLibrary::ConfiguredUri(), this);
    libraryPage = new LibraryPage(this);
    libraryPage->setObjectName("libraryPage");
    libraryPage->SetLibrary(&recorder->Worker());
    historyPage = new HistoryPage(this);
    historyPage->setObjectName("historyPage");
    libraryButton = new QPushButton(this);
    libraryButton->setObjectName("libraryButton");
    libraryButton->setCheckable(true);
    libraryStatus = new QLabel(this);
    libraryStatus->setObjectName("libraryStatus");
    libraryStatus->setWordWrap(true);
    libraryStatus->hide();
    pages = new QStackedWidget(this);

    if (FrameExtension::isCompositionEnabled()) {
        winId();
        FrameExtension::extendFrameIntoClientArea(this, 0, 0, 0, 0);
    } else if (windowHandle()) {
        FrameExtension::resetExtendedFrame(this);
    }
    taskbarButton->setWindow(windowHandle());
    taskbarProgress->setRange(0, 100);
    taskbarProgress->setValue(0);

    placeOnScreen();
    Translator().load("TevrokVialto_en", ":/translations");

    setWindowTitle(tr("Tevrok Vialto -"));
    setStyleSheet("background-color: rgb(235,236,236);");

    LinkWorker *worker = link->Worker();
    connect(worker, &LinkWorker::TagArrived, this, qOverload<bool>(&MainWindow::tag_OnTagEvent));
    connect(worker, &LinkWorker::TagLeft, this, qOverload<>(&MainWindow::tag_OnTagRemovedEvent));
    connect(worker, &LinkWorker::VolumeArrived, this,
            qOverload<const LoggerStorageInfo &, bool>(&MainWindow::tag_OnTagEvent));
    connect(worker, &LinkWorker::VolumeLeft, this,
            qOverload<const LoggerStorageInfo &>(&MainWindow::tag_OnTagRemovedEvent));
    connect(worker, &LinkWorker::ReaderConnected, this, &MainWindow::OnReaderConnection);
    connect(worker, &LinkWorker::AccessChanged, this, [this] { OnVialtoStatePoll(false); });
    connect(workspace, &VialtoWidgets::ReaderLost, this, &MainWindow::onReaderLost);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(languageButton, &QPushButton::clicked, this, &MainWindow::LanguageSelect_OnClick);
    connect(closeFileButton, &QPushButton::clicked, this, &MainWindow::CloseLoggerFile);
    connect(session.get(), &LoggerSession::FileOpenEnded, this, &MainWindow::onFileOpenEnded);
    connect(pollTimer, &QTimer::timeout, this, [this] { OnVialtoStatePoll(false); });
    connectLibrary();

    buildLayout();

    SetConnected(false, false);
    pollTimer->setInterval(LoggerLink::StatePollMs);

    UseLanguage(!IsRussianLocale(QLocale::system().name()));
    // The pages are hidden until a logger comes; their style is worked out
    // now, not in the frame that shows them.
    workspace->ensurePolished();
    // Last: what is attached already finds a finished window.
    link->StartDetection();
}

// The workspace's panels hold pointers into the session; they go first. The
// link goes last: it interrupts a download and joins its thread.
MainWindow::~MainWindow()
{
    delete centralWidget;
}

bool MainWindow::fileOpen() const
{
    return session->FileOpen();
}

QString MainWindow::OpenedFile() const
{
    return session->Storage().FilePath;
}

bool MainWindow::IsRussianLocale(const QString &localeName)
{
    return localeName.contains("ru", Qt::CaseInsensitive);
}

QTranslator &MainWindow::Translator()
{
    static QTranslator translator;
    return translator;
}

QTranslator &MainWindow::QtTranslator()
{
    static QTranslator translator;
    static const bool loaded =
        translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    Q_UNUSED(loaded) // without qttranslations5-l10n Qt's own texts stay English
    return translator;
}

void MainWindow::placeOnScreen()
{
    // A new top-level widget still has Qt's default size here, so the width
    // grows by a fifth of it; the height follows the screen the window is on.
    // Neither leaves the screen's free area (a laptop's, less its panels).
    const QRect available = screen()->availableGeometry();
    const int newWidth = std::min(int(width() * 1.2), available.width());
    const int newHeight = int(available.height() * 0.95);
    resize(newWidth, newHeight);
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    move(std::max(primary.center().x() - newWidth / 2, available.left()), available.top());
}

void MainWindow::buildLayout()
{
    centralWidget->setLayout(mainLayout);
    setCentralWidget(centralWidget);

    QPixmap logo(":/images/vorlan.png");
    logo.setDevicePixelRatio(1.8);
    logoLabel->setPixmap(logo);
    logoLabel->setAlignment(Qt::AlignLeft);
    logoLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QPixmap product(":/images/vialto.png");
    product.setDevicePixelRatio(1);
    productLabel->setPixmap(product);
    productLabel->setAlignment(Qt::AlignCenter);
    productLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // Centred vertically by alignment, not by size: a fixed height would hold
    // the whole row to it, and the product picture could not grow back.
    auto *topRow = new QHBoxLayout;
    topRow->addWidget(logoLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    topRow->addWidget(productLabel, 0, Qt::AlignCenter);
    topRow->addWidget(closeFileButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    topRow->addWidget(libraryButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    topRow->addWidget(languageButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    mainLayout->setContentsMargins(6, 4, 6, 4);
    mainLayout->setSpacing(4);
    mainLayout->addLayout(topRow);
    mainLayout->addWidget(libraryStatus);
    pages->addWidget(workspace);
    pages->addWidget(libraryPage);
    pages->addWidget(historyPage);
    mainLayout->addWidget(pages, 1);
    mainLayout->addWidget(exitButton, 0, Qt::AlignCenter);

    exitButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    languageButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exitButton->setStyleSheet(ButtonStyle12);
    languageButton->setStyleSheet(ButtonStyle12);
    closeFileButton->setStyleSheet(ButtonStyle12);
    libraryButton->setStyleSheet(ToggleButtonStyle12);
    libraryStatus->setStyleSheet(LabelStyle);
}

void MainWindow::SetConnected(bool connected, bool force)
{
    if (force)
        workspace->setEnabled(!connected);
    if (workspace->isEnabled() == connected)
        return;
    holdPaintForATick();
    workspace->setEnabled(connected);
    if (connected)
        showLibrary(false); // a logger that arrives is what the user wants to see
    exitButton->setVisible(!connected);
    exitButton->setEnabled(!connected);
    if (!connected && !SavedGeometry.isEmpty())
        restoreGeometry(SavedGeometry);
}

// The workspace shown or hidden is laid out in this pass of the event loop and
// drawn in the next: the two together would hold the window for two frames.
void MainWindow::holdPaintForATick()
{
    if (!updatesEnabled())
        return;
    setUpdatesEnabled(false);
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { setUpdatesEnabled(true); });
}

QString MainWindow::titlePrefix() const
{
    return windowTitle().split("-").first();
}

void MainWindow::setTagPresent(bool present)
{
    tagPresent = present;
    // Only a logger on the reader has a state to poll; everything else arrives as an event.
    if (present)
        pollTimer->start();
    else
        pollTimer->stop();
}

void MainWindow::tag_OnTagEvent(bool atStart)
{
    if (seriesRunning) {
        tagPresent = true;
        return;
    }
    setTagPresent(true);
    recorder->ForgetShown();
    if (!atStart)
        CloseLoggerFile();
    SetConnected(true, false);
    OnVialtoStatePoll(false);
}

void MainWindow::tag_OnTagRemovedEvent()
{
    if (seriesRunning) {
        tagPresent = false;
        return;
    }
    setTagPresent(false);
    if (fileOpen())
        return; // the open file stays shown
    SetConnected(false, false);
    OnVialtoStatePoll(false);
}

void MainWindow::tag_OnTagEvent(const LoggerStorageInfo &storageInfo, bool atStart)
{
    attachedVolume = storageInfo;
    if (seriesRunning)
        return; // the series attaches it
    if (!atStart)
        CloseLoggerFile();
    session->AttachVolume(storageInfo);
    if (fileOpen())
        return; // the file stays; the volume shows once it is closed
    recorder->ForgetShown();
    SetConnected(true, false);
    OnVialtoStatePoll(false);
}

void MainWindow::tag_OnTagRemovedEvent(const LoggerStorageInfo &storageInfo)
{
    Q_UNUSED(storageInfo)
    attachedVolume = LoggerStorageInfo{};
    if (seriesRunning)
        return;
    session->DetachVolume();
    if (fileOpen())
        return; // the file stays; the volume it may have come from was not shown
    SetConnected(false, false);
    OnVialtoStatePoll(false);
}

void MainWindow::OnReaderConnection(const QString &name)
{
    readerName = name;
}

void MainWindow::onReaderLost()
{
    link->ForgetTag();
    setTagPresent(false);
    SetConnected(false, false);
}

QString MainWindow::storageTitle() const
{
    // A drive letter keeps its colon; a volume without one (a Linux mount
    // point) shows its path as it is.
    const QString root = attachedVolume.Volume.rootPath();
    const QString drive = root.contains(':') ? root.split(":").first() + ":" : root;
    return tr("- Накопитель \"") + drive + "\"";
}

void MainWindow::OnVialtoStatePoll(bool force)
{
    if (SavedGeometry.isEmpty())
        SavedGeometry = saveGeometry();
    const QString prefix = titlePrefix();
    if (fileOpen()) {
        setWindowTitle(prefix + tr("- Файл \"") + QDir::toNativeSeparators(session->Storage().FilePath) +
                       "\"");
        SetConnected(true, false);
        workspace->PollStorage(force);
    } else if (tagPresent) {
        setWindowTitle(prefix + tr("- NFC считыватель ") + readerName);
        workspace->PollNfc(force);
    } else if (attachedVolume.SerialNumber != 0) {
        setWindowTitle(prefix + storageTitle());
        workspace->PollStorage(force);
    } else if (link->AccessRefused()) {
        setWindowTitle(prefix + tr("- Нет доступа к считывателю"));
        SetConnected(false, force);
        warnAccessRefused();
    } else {
        setWindowTitle(prefix + tr("- Нет подключения"));
        SetConnected(false, force);
    }
}

// Once a run: the refusal lasts until an administrator changes the rules.
void MainWindow::warnAccessRefused()
{
    if (accessRefusalShown)
        return;
    accessRefusalShown = true;
    Dialogs::Warning(this, tr("Служба смарт-карт pcscd отказала этому пользователю в доступе к считывателю.\n"
                              "В локальном сеансе рабочего стола доступ есть у активного пользователя. "
                              "Для удалённого сеанса (SSH, удалённый рабочий стол) или сеанса без экрана "
                              "администратор должен разрешить действия org.debian.pcsc-lite.access_pcsc и "
                              "org.debian.pcsc-lite.access_card правилом polkit (man tevrok-vialto)."));
}

void MainWindow::Retranslate()
{
    exitButton->setText(tr("ВЫХОД"));
    closeFileButton->setText(tr("ЗАКРЫТЬ ФАЙЛ"));
    libraryButton->setText(tr("БИБЛИОТЕКА"));
    sayLibraryStatus();
    libraryPage->Retranslate();
    historyPage->Retranslate();
    workspace->Retranslate();
    OnVialtoStatePoll(true);
}

void MainWindow::LanguageSelect_OnClick()
{
    UseLanguage(languageButton->text().startsWith("EN"));
}

// The program's texts are Russian in the source and Qt's own (file dialogs,
// standard buttons) English: each language needs the other's catalogue.
void MainWindow::UseLanguage(bool english)
{
    languageButton->setText(english ? "RU" : "EN");
    if (english) {
        QApplication::removeTranslator(&QtTranslator());
        QApplication::installTranslator(&Translator());
    } else {
        QApplication::removeTranslator(&Translator());
        QApplication::installTranslator(&QtTranslator());
    }
    Retranslate();
}

bool MainWindow::OpenLoggerFile(const QString &path)
{
    return session->OpenFile(path);
}

void MainWindow::onFileOpenEnded(const QString &path, LoggerFileError error, const QString &reason)
{
    const bool opened = error == LoggerFileError::None;
    if (opened)
        fileOpened(path, 0);
    else
        Dialogs::Critical(this, tr("Ошибка"),
                          tr("Файл \"%1\" не открыт: %2").arg(QDir::toNativeSeparators(path), reason));
    emit LoggerFileOpenEnded(opened);
}

void MainWindow::fileOpened(const QString &path, qint64 libraryId)
{
    closeFileButton->show();
    recorder->RecordFileOpened(path, libraryId);
    OnVialtoStatePoll(true);
}

void MainWindow::CloseLoggerFile()
{
    if (!fileOpen())
        return;
    session->Close();
    recorder->ForgetShown();
    closeFileButton->hide();
    OnVialtoStatePoll(true);
}

namespace {
// The one local file of a drag, or an empty text.
QString DroppedFile(const QMimeData *mime)
{
    const QList<QUrl> urls = mime->urls();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenLoggerFile(path);
}
