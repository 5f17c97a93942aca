/*
 * Runs the settings page: it starts reads and writes through the session and changes what is shown
 * and enabled when the session's signals come back. The save and storage buttons take the NFC path
 * or the settings-file path depending on the model, and the results arrive in four slots that
 * return at once while heldBack is set. The writable flag is shared by the whole page and, with
 * the form's check of required fields, decides the save button in SetWriteEnable. An NFC write of
 * settings or of the factory image sets readBackAfterRestart, so that the end of the restart wait
 * starts a new read. Templates move values between the form and a file without touching the
 * logger.
 */
#include "panels/TSettings.h"

#include "base/OutputRefusal.h"
#include "modbus/ModbusClient.h"
#include "model/DurableFile.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"
#include "panels/SettingsForm.h"
#include "session/LoggerSession.h"
#include "session/SettingsFile.h"
#include "session/SettingsRules.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

TSettings::TSettings(LoggerSession *session, const QStringList *storeModes, QWidget *parent)
    : QWidget(parent), session(session), storeModes(storeModes)
{
    // A name's position in the list is its model code: SaveTemplate looks names up by code, and
    // LoadTemplate accepts only names found here.
    for (quint32 code = 0; code < ModelNameCount; ++code)
        modelNames << ModelName(code);
    form = new SettingsForm(session, storeModes, this);
    form->setObjectName("form");
    // The save button is decided again whenever the form reports an edit of a required field.
    connect(form, &SettingsForm::RequiredEdited, this, &TSettings::SetWriteEnable);

    statusText = new QLabel(this);
    statusText->setObjectName("statusText");
    statusText->setAlignment(Qt::AlignCenter);
    statusText->setStyleSheet(TitleTextStyle);
    statusText->hide();
    BuildButtons();
    BuildLayout();
    Retranslate();
    connect(session, &LoggerSession::SettingsRead, this, &TSettings::OnSettingsRead);
    connect(session, &LoggerSession::SettingsWritten, this, &TSettings::OnSettingsWritten);
    connect(session, &LoggerSession::RestartWaited, this, &TSettings::OnRestartWaited);
    connect(session, &LoggerSession::SettingsFileWritten, this, &TSettings::OnSettingsFileWritten);
    // The containers are disabled, not the buttons, so each button keeps its own enabled state. A
    // save button greyed for a read-only logger is still grey when the link becomes free.
    connect(session, &LoggerSession::BusyChanged, this, [this](bool busy) {
        for (QWidget *group : qAsConst(linkButtons))
            group->setEnabled(!busy);
    });
}

TSettings::~TSettings() = default;

// --- building --------------------------------------------------------------------

void TSettings::BuildButtons()
{
    readButton = StyledButton(this, "readButton");
    saveButton = StyledButton(this, "saveButton");
    storageButton = StyledButton(this, "storageButton");
    loadTemplateButton = StyledButton(this, "loadTemplateButton");
    saveTemplateButton = StyledButton(this, "saveTemplateButton");
    seriesButton = StyledButton(this, "seriesButton");
    connect(readButton, &QPushButton::clicked, this, &TSettings::OnReadButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &TSettings::OnSaveButtonClicked);
    connect(storageButton, &QPushButton::clicked, this, &TSettings::OnStorageButtonClicked);
    connect(loadTemplateButton, &QPushButton::clicked, this, &TSettings::LoadTemplate);
    connect(saveTemplateButton, &QPushButton::clicked, this, &TSettings::SaveTemplate);
    // The form's values and the model are taken at the moment of the click.
    connect(seriesButton, &QPushButton::clicked, this,
            [this] { emit SeriesRequested(form->Edited(), Model()); });
}

void TSettings::BuildLayout()
{
    // The pages and the operation text take turns in the same place. They
    // scroll; the buttons below stay in view on a short screen.
    auto *formArea = new QWidget;
    auto *top = new QGridLayout(formArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(form, 0, 0);
    // Both widgets share one grid cell, so whoever shows one has to hide the other, as
    // SetOperationText and ShowSettings do.
    top->addWidget(statusText, 0, 0);
    auto *formScroll = new QScrollArea;
    formScroll->setObjectName("formScroll");
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setStyleSheet(ScrollBarStyle);
    formScroll->setWidget(formArea);

    // The buttons that talk to the logger wait, greyed, while the link is busy.
    auto *readAndSave = new QWidget;
    auto *left = new QVBoxLayout(readAndSave);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(readButton);
    left->addWidget(saveButton);
    auto *storage = new QWidget;
    auto *middle = new QVBoxLayout(storage);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(storageButton);
    linkButtons = {readAndSave, storage};
    // The series button sits in the storage group, so it is greyed with it while the link is busy.
    middle->addWidget(seriesButton);
    auto *right = new QVBoxLayout;
    right->addWidget(loadTemplateButton);
    right->addWidget(saveTemplateButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(readAndSave);
    buttons->addStretch(1);
    buttons->addWidget(storage, 0, Qt::AlignCenter);
    buttons->addStretch(1);
    buttons->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(formScroll, 1);
    layout->addLayout(buttons);
}

// --- model -------------------------------------------------------------------------

quint32 TSettings::Model() const
{
    // Asked from the session on each call, so the page follows a change of logger without keeping
    // a copy of the code.
    return session->State().model;
}

bool TSettings::ServiceMode() const
{
    return session->ServiceMode();
}

bool TSettings::IsNfcDevice() const
{
    return IsModelIn(Model(), NfcDevicesMask);
}

// --- texts ---------------------------------------------------------------------------

void TSettings::Retranslate()
{
    form->Retranslate();
    readButton->setText(tr("СЧИТАТЬ НАСТРОЙКИ"));
    saveButton->setText(tr("СОХРАНИТЬ НАСТРОЙКИ"));
    storageButton->setText(tr("В РЕЖИМ ХРАНЕНИЯ"));
    loadTemplateButton->setText(tr("ВЫБРАТЬ ШАБЛОН"));
    saveTemplateButton->setText(tr("СОХРАНИТЬ ШАБЛОН"));
    seriesButton->setText(tr("НАСТРОИТЬ СЕРИЮ"));

    // The error text was composed in the previous language, so it is built again from lastError.
    if (showingReadError)
        ShowReadError();
}

// --- record -> pages -------------------------------------------------------------

void TSettings::ShowSettings()
{
    // Cleared so that a later language change does not bring an old error text back over the form.
    showingReadError = false;
    // Service mode is writable without asking the rules. The flag has to be set before
    // SetWriteEnable below, which reads it.
    writable = ServiceMode() || SettingsRules::Writable(session->State(), session->Storage());
    form->ShowSettings(writable);
    form->show();
    // A series starts from any logger's values, also a configured one's; not from a file's.
    seriesButton->setVisible(IsModelIn(Model(), ArchiveModelsMask) && !ServiceMode() && !session->FileOpen());
    statusText->hide();
    // Service mode ends here for every model, with editing and the storage button enabled and the
    // read button's visibility left as it was.
    if (ServiceMode()) {
        SetWriteEnable();
        EnableEditing(true);
        storageButton->setEnabled(true);
        return;
    }
    // A saved file is shown as a USB volume's ARCHIVE.BIN: read-only, whatever logger wrote it.
    readButton->setVisible(!IsModelIn(Model(), UsbModelsMask) && !session->FileOpen());
    // The thermometer gets an enabled form whether or not writable is set; the save button still
    // follows writable. The storage button is not touched.
    if (Model() == ModelThermometer) {
        SetWriteEnable();
        EnableEditing(true);
        return;
    }
    // For models outside the archive mask the buttons' enabled states stay as the previous step
    // left them.
    if (!IsModelIn(Model(), ArchiveModelsMask))
        return;
    SetWriteEnable();
    EnableEditing(writable);
    storageButton->setEnabled(writable);
}

void TSettings::EnableEditing(bool enabled)
{
    // Loading a template fills the form, so its button is enabled together with the form's
    // editing.
    form->EnableEditing(enabled);
    loadTemplateButton->setEnabled(enabled);
}

void TSettings::SetWriteEnable()
{
    // Called on its own line so that the form's check runs even when writable is false; inside the
    // && it would be skipped.
    const bool filled = form->CheckRequired();
    saveButton->setEnabled(writable && filled);
}

// --- NFC ------------------------------------------------------------------------------

bool TSettings::ReadFromNfc()
{
    // True means only that a read was started; its result comes to OnSettingsRead. A busy session
    // is refused before anything on the page changes.
    if (session->Busy()) {
        Dialogs::Warning(this, tr("Остановите загрузку архива и повторите операцию"));
        return false;
    }
    // In service mode the factory page stays in view during the read, without the progress text.
    if (!ServiceMode()) {
        SetOperationText(tr("ЧТЕНИЕ ДАННЫХ ..."));
        readButton->setEnabled(false);
        saveButton->setEnabled(false);
        // Keeps SetWriteEnable from enabling the save button again if a required field changes
        // before the answer arrives.
        writable = false;
        EnableEditing(true);
    }
    session->ReadSettings();
    return true;
}

void TSettings::OnSettingsRead(uint32_t error)
{
    if (heldBack)
        return;
    // Stored before the branch below, because ShowReadError takes its text from it.
    lastError = error;
    readButton->setEnabled(true);
    if (error == 0)
        ShowSettings();
    else
        ShowReadError();
    // After a save the logger's settings are shown, not read again by hand.
    if (readBackAfterRestart) {
        // The flag serves one read, successful or not, so a later restart wait does not start
        // another. The read button is disabled here after being enabled above, so this order
        // leaves it grey after a read-back.
        readBackAfterRestart = false;
        readButton->setEnabled(false);
    }
}

void TSettings::SetOperationText(const QString &text)
{
    form->hide();
    statusText->setText(text);
    statusText->show();
}

void TSettings::ShowReadError()
{
    // Remembered so that Retranslate can compose the message again in the new language.
    showingReadError = true;
    SetOperationText(tr("Ошибка чтения настроек:\n") + ModbusClient::ErrorText(lastError));
    // Cleared before SetWriteEnable, which then greys the save button: values that were not read
    // cannot be saved over the logger's.
    writable = false;
    SetWriteEnable();
    EnableEditing(true);
}

void TSettings::WriteNfc(quint32 command)
{
    if (session->Busy()) {
        Dialogs::Warning(this, tr("Остановите загрузку архива/статистики и повторите операцию"));
        return;
    }
    // Tested before service mode, so the storage command goes out as a command in both modes. It
    // takes nothing from the form and does not ask for a read after the restart.
    if (command == RegisterMap::CommandStorageMode) {
        session->SendStorageCommand();
    } else if (ServiceMode()) {
        // Set before the write starts, so an answer finds it in place however soon it comes.
        readBackAfterRestart = true;
        session->WriteFactory(form->EditedFactory());
    } else if (!RegisterMap::SettingsArea(Model())) {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
    } else {
        readBackAfterRestart = true;
        SetOperationText(tr("ЗАПИСЬ ДАННЫХ ..."));
        readButton->setEnabled(false);
        saveButton->setEnabled(false);
        storageButton->setEnabled(false);
        // An edit during the write calls SetWriteEnable, which would enable saving again if this
        // were still true.
        writable = false;
        session->WriteSettings(form->Edited());
    }
}

void TSettings::OnSettingsWritten(const WriteOutcome &outcome)
{
    if (heldBack)
        return;
    lastError = outcome.error;
    // A clock failure is reported on its own and does not end the handling. If the clock failed
    // but the settings were written, the user sees this warning first and then the success
    // message.
    if (outcome.clockTried && outcome.clockError != 0)
        Dialogs::Warning(this, tr("Ошибка сихронизации времени, попробуйте ещё раз:\n") +
                                   ModbusClient::ErrorText(outcome.clockError));
    if (outcome.alreadyConfigured)
        Dialogs::Warning(this, tr("Метка уже конфигурирована.\nОперация выполняется однократно."));
    // A refused write says why above; a tag that could not be opened shows in the read that follows.
    if (!outcome.alreadyConfigured && !outcome.portFailed) {
        // The order matters: on success ShowWriteResult brings the form back and makes the page
        // writable, and RestartAfterWriting then covers it with the restart text and locks it
        // again. The restart step also follows a write that ended with an error. The thermometer
        // skips it.
        ShowWriteResult();
        if (Model() != ModelThermometer)
            RestartAfterWriting();
    }
    // Within this class only OnSettingsRead enables this button again.
    readButton->setEnabled(false);
}

void TSettings::OnRestartWaited()
{
    if (heldBack)
        return;
    // A restart wait that follows the storage command alone finds the flag unset, and nothing is
    // read.
    if (readBackAfterRestart)
        ReadFromNfc();
}

void TSettings::ShowWriteResult()
{
    // A failed write leaves the form, the texts and the writable flag as they were.
    if (lastError != 0) {
        Dialogs::Warning(this, tr("Ошибка записи настроек:\n") + ModbusClient::ErrorText(lastError));
        return;
    }
    Dialogs::Information(this, tr("Настройки успешно записаны\n"));
    form->show();
    statusText->hide();
    // For the thermometer, which has no restart step, this is the final state: form in view and
    // saving possible. For other models it lasts until RestartAfterWriting.
    saveButton->setEnabled(true);
    writable = true;
}

void TSettings::RestartAfterWriting()
{
    SetOperationText(tr("ПЕРЕЗАПУСК МЕТКИ ..."));
    saveButton->setEnabled(false);
    storageButton->setEnabled(false);
    // The page stays locked until ShowSettings works the flag out again from the record read after
    // the restart.
    writable = false;
}

// --- buttons ----------------------------------------------------------------------------

void TSettings::OnReadButtonClicked()
{
    // Models outside the NFC mask have nothing to read on request, so the click is ignored.
    if (!IsNfcDevice())
        return;
    if (ReadFromNfc())
        ShowSettings();
    else
        ShowReadError();
}

void TSettings::OnSaveButtonClicked()
{
    // Zero means no special command: both write methods compare the argument only with
    // CommandStorageMode and otherwise write settings or, in service mode, the factory image.
    if (IsNfcDevice())
        WriteNfc(0);
    else
        WriteSettingsFile(0);
    readButton->setEnabled(false);
}

void TSettings::OnStorageButtonClicked()
{
    if (IsNfcDevice())
        WriteNfc(RegisterMap::CommandStorageMode);
    else
        WriteSettingsFile(RegisterMap::CommandStorageMode);
    readButton->setEnabled(false);
}

// --- USB ----------------------------------------------------------------------------------

void TSettings::WriteSettingsFile(quint32 command)
{
    QByteArray content;
    // The cases come in the same order as in WriteNfc: storage command, service mode, then the
    // model. Each one only prepares bytes, so an unsupported model returns before the session is
    // asked to write.
    if (command == RegisterMap::CommandStorageMode) {
        content = SettingsFile::StorageCommand();
    } else if (ServiceMode()) {
        content = SettingsFile::FileBytes(form->FactoryEntries());
    } else if (IsModelIn(Model(), UsbModelsMask)) {
        content = SettingsFile::FileBytes(SettingsFile::SettingsEntries(form->Edited(), Model()));
    } else {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
        return;
    }
    // The file is written and synced on the session's worker; the buttons wait for its answer.
    if (!session->WriteSettingsFile(content))
        return;
    // Greyed only once the session has accepted the write. OnSettingsFileWritten restores both
    // buttons after a failure and leaves them grey after a success.
    saveButton->setEnabled(false);
    storageButton->setEnabled(false);
}

void TSettings::OnSettingsFileWritten(bool written, const QString &path)
{
    if (heldBack)
        return;
    if (!written) {
        Dialogs::Critical(this, tr("Ошибка"),
                          tr("Ошибка при открытии файла '%1'").arg(QDir::toNativeSeparators(path)));
        // writable has not changed since the write began, so it still tells whether the user may
        // try again.
        saveButton->setEnabled(writable);
        storageButton->setEnabled(writable);
        return;
    }
    Dialogs::Information(this, tr("Файла настроек '%1' сохранён.\nЧтобы применить настройки, необходимо "
                                  "отключить прибор от ПК.")
                                   .arg(QDir::toNativeSeparators(path)));
    // Keeps a later edit of a required field from enabling the save button; the page is writable
    // again only after ShowSettings decides so.
    writable = false;
}

// --- templates ----------------------------------------------------------------------------

QString TSettings::TemplateDirectory() const
{
    // The folder last used for a template wins, then the documents folder if it exists, then the
    // home folder.
    if (!templateDirectory.isEmpty())
        return templateDirectory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

void TSettings::SaveTemplate()
{
    // A code past the known models is cut to ModelNameCount, one past the end of the list, where
    // value() returns an empty string. Code 4294967295 thus ends in the warning below and does not
    // turn negative in the conversion to int.
    const QString modelName = modelNames.value(int(qMin<quint32>(Model(), ModelNameCount)));
    if (modelName.isEmpty()) {
        Dialogs::Warning(this, tr("Модель прибора не поддерживается"));
        return;
    }
    const QString path =
        Dialogs::Current().SaveFileName(this, tr("Сохранить файл шаблона"), TemplateDirectory(),
                                        tr("Файл шаблона (*.tpl)"), QStringLiteral("tpl"));
    if (path.isEmpty())
        return;
    // Remembered before the checks, so the next dialog opens in this folder even if the save is
    // refused or fails.
    templateDirectory = QFileInfo(path).absolutePath();
    // The list is asked for at the time of saving, so it reflects the files in use now. Without a
    // callback it is empty. The check has to come before the write, which would replace the file.
    const QString refusal = TOutputRefusal::Text(path, protectedFiles ? protectedFiles() : QStringList());
    if (!refusal.isEmpty()) {
        Dialogs::Critical(this, QCoreApplication::applicationName(), refusal);
        return;
    }
    // The template takes the form's values, including edits not yet written to the logger.
    const QByteArray bytes =
        SettingsFile::TemplateBytes(modelName, SettingsFile::SettingsEntries(form->Edited(), Model()));
    QString reason;
    if (!DurableFile::Write(path, bytes, DurableFile::NoSync, &reason))
        Dialogs::Critical(this, QCoreApplication::applicationName(),
                          tr("Ошибка записи в файл: %1").arg(reason));
}

void TSettings::LoadTemplate()
{
    const QString path = Dialogs::Current().OpenFileName(this, tr("Открыть файл шаблона"),
                                                         TemplateDirectory(), tr("Файл шаблона (*.tpl)"));
    if (path.isEmpty())
        return;
    templateDirectory = QFileInfo(path).absolutePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::Critical(this, QCoreApplication::applicationName(), tr("Ошибка чтения файла"));
        return;
    }
    // One byte beyond the limit tells a file of exactly the permitted size from a larger one. At
    // MaxTemplateBytes the content is parsed; at one more it is rejected without reading the rest.
    const QByteArray bytes = file.read(SettingsFile::MaxTemplateBytes + 1);
    const std::optional<SettingsFile::ParsedTemplate> parsed =
        bytes.size() > SettingsFile::MaxTemplateBytes ? std::nullopt : SettingsFile::ParseTemplate(bytes);
    // A template names the model it was saved from; any known model's values may be loaded.
    if (!parsed || parsed->modelName.isEmpty() || !modelNames.contains(parsed->modelName)) {
        Dialogs::Critical(this, QCoreApplication::applicationName(),
                          tr("Файл '%1' не является файлом шаблона").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The values go only into the form; the logger receives them when the user saves.
    form->ApplyTemplate(parsed->values);
}
