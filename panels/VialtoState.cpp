/*
 * Draws the session's current state image into a title and five labels, and follows the widget's
 * enabled flag. Refresh enables the panel and then runs the draw methods one by one; each reads
 * the state afresh through state() and decides both the text and, where a label is optional, its
 * visibility. Disabling the panel hides the labels and turns the title into the program's name.
 * Enabling it leads back to Refresh through changeEvent, unless the session's last state read
 * failed, in which case the labels are blanked.
 */
#include "panels/VialtoState.h"

#include "model/DeviceIdentity.h"
#include "model/DeviceTime.h"
#include "session/LoggerSession.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
const QString normalBlue = QStringLiteral("rgb(66,130,175)");
const QString titleStyle =
    QStringLiteral("border-image: url(:/images/border_title.png) 10;\t\tborder-width: 10px;\t\tcolor: "
                   "rgb(66,130,175);\t\tfont: 14pt;");

QString colouredStyle(const QString &colour)
{
    return QStringLiteral(
               "border-image: url(:/images/border_but3_enabled.png) 10; border-width: 10px; color: %1;")
        .arg(colour);
}

// Setting a style sheet repolishes and repaints the label even when it is
// the same: the state poll must not redraw a panel whose texts stay.
// (QLabel::setText already ignores the same text.)
void setStyleSheetOnce(QLabel *label, const QString &style)
{
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
}

QLabel *makeLabel(QWidget *parent, const char *name, int points, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    // This is only the starting style: colouredStyle later replaces the whole sheet of the time
    // and violations labels, while the other labels keep this one.
    label->setStyleSheet(FieldStyleDark);
    return label;
}
} // namespace

VialtoState::VialtoState(const LoggerSession *session, QWidget *parent) : QWidget(parent), session(session)
{
    title = new QLabel(this);
    title->setObjectName("title");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(titleStyle);
    timeLabel = makeLabel(this, "timeLabel", 14);
    statusLabel = makeLabel(this, "statusLabel", 16);
    temperatureLabel = makeLabel(this, "temperatureLabel", 36, true);
    violationsLabel = makeLabel(this, "violationsLabel", 14);
    messagesLabel = makeLabel(this, "messagesLabel", 14);
    // Comes last because the layout takes the label pointers as they are at this moment. The
    // labels are children of this widget, so Qt deletes them with it; the session is only
    // referenced and has to outlive the panel.
    buildLayout();
}

VialtoState::~VialtoState() = default;

void VialtoState::buildLayout()
{
    auto *left = new QVBoxLayout;
    left->addWidget(statusLabel, 0, Qt::AlignRight);
    left->addWidget(timeLabel, 0, Qt::AlignRight);
    auto *middle = new QVBoxLayout;
    middle->addWidget(violationsLabel, 0, Qt::AlignHCenter);
    middle->addWidget(temperatureLabel, 0, Qt::AlignHCenter);
    auto *right = new QVBoxLayout;
    right->addWidget(messagesLabel, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(middle);
    row->addLayout(right);

    // Tight: on a laptop's screen every line here is a line less of the pages below.
    for (QVBoxLayout *column : {left, middle, right})
        column->setSpacing(4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(row);
}

const StateStruct &VialtoState::state() const
{
    // Nothing of the state is cached in the panel, so the draw methods show whatever the session
    // holds at the time of the call.
    return session->State();
}

void VialtoState::Refresh()
{
    const DeviceIdentity identity = DescribeDevice(state(), session->TagUid());
    // On a disabled panel this sends EnabledChange at once, and changeEvent shows all labels and
    // may call Refresh again from inside this call. The inner setEnabled changes nothing, so the
    // recursion ends there. The draw calls below then run once more and settle which labels stay
    // visible.
    setEnabled(true);
    drawTime();
    drawTitle(identity);
    drawViolations(identity);
    drawTemperature();
    drawMessages();
    drawStatus();
}

void VialtoState::drawTime()
{
    // Stays empty when the logger has neither a set clock nor a configuration; the label is then
    // hidden instead of warning about a clock nobody has set up yet.
    QString text;
    if (state().status & StatusClockSet) {
        text = DeviceTimeText(state().time);
        setStyleSheetOnce(timeLabel, colouredStyle(normalBlue));
    } else if (state().status & StatusConfigured) {
        text = tr("ВРЕМЯ НЕ УСТАНОВЛЕНО");
        setStyleSheetOnce(timeLabel, colouredStyle("red"));
    }
    timeLabel->setText(text);
    timeLabel->setVisible(!text.isEmpty());
}

void VialtoState::drawTitle(const DeviceIdentity &identity)
{
    const QString serialPart = state().serial != 0 ? tr(" СЕРИЙНЫЙ НОМЕР ") + identity.serialText : QString();
    // The version packs the major number in the upper 16 bits and the minor in the lower 16:
    // 0x00020005 is shown as 2.5. A serial number of 0 counts as none and leaves its part out.
    title->setText(identity.longName + "\n" +
                   tr("ВЕРСИЯ ПО %1.%2").arg(state().version >> 16).arg(state().version & 0xFFFF) + " " +
                   serialPart);
}

void VialtoState::drawViolations(const DeviceIdentity &identity)
{
    // Text and colour are set even while the label is hidden, so only the visibility depends on
    // the logger being configured, out of service mode and of a model with the extra function.
    const bool shown = (state().status & StatusConfigured) && !(state().extStatus & ExtStatusService) &&
                       identity.hasExtraFunction;
    if (state().options & OptionViolationsRecorded) {
        violationsLabel->setText(tr("Нарушения: ДА"));
        setStyleSheetOnce(violationsLabel, colouredStyle("red"));
    } else {
        violationsLabel->setText(tr("Нарушений НЕТ"));
        setStyleSheetOnce(violationsLabel, colouredStyle("green"));
    }
    violationsLabel->setVisible(shown);
}

void VialtoState::drawTemperature()
{
    // The number is meaningful only while the sensor bit is set; a reading of 4.26 is then shown
    // as 4.3°, otherwise dashes take its place.
    temperatureLabel->setText((state().status & StatusSensorOk)
                                  ? QStringLiteral("%1°").arg(double(state().temperature), 0, 'f', 1)
                                  : QStringLiteral("---"));
}

void VialtoState::drawMessages()
{
    QStringList messages;
    if ((state().status & StatusConfigured) && !(state().extStatus & ExtStatusService)) {
        // The first letter of "Cессий" is a Latin C, as the logger family always wrote it.
        messages << tr("Cессий: %1").arg(state().sessions);
        messages << tr("Ресурс архива: %1дней").arg(ArchiveResourceDays(state(), session->Settings()));
        if (state().status & StatusClockSet) {
            // The battery estimate is asked for only when the clock is set. An empty result means
            // there are no days to show, and the request to replace the battery appears instead.
            const std::optional<quint32> battery = BatteryResourceDays(state());
            messages << (battery ? tr("Ресурс батареи: %1 дней").arg(*battery) : tr("ЗАМЕНИТЕ БАТАРЕЮ"));
        }
    }
    if (!(state().status & StatusSensorOk))
        messages << tr("ОШИБКА ДАТЧИКА");
    if (!(state().status & StatusMemoryOk))
        messages << tr("ОШИБКА ПАМЯТИ");
    if (state().extStatus & ExtStatusService) {
        messages << tr("СЕРВИСНЫЙ РЕЖИМ");
        if (state().crc32 != 0)
            messages << QStringLiteral("CRC32:%1(%2)")
                            .arg(state().crc32, 0, 16)
                            .arg((state().extStatus & ExtStatusCrc32Ok) ? tr("ВЕРНО") : tr("ОШИБКА"));
    }
    messagesLabel->setText(messages.join("\n"));
    messagesLabel->setVisible(!messages.isEmpty());
}

void VialtoState::drawStatus()
{
    // Without a configuration the mode bits are not consulted, except in service mode, where they
    // are shown even on an unconfigured logger.
    if (!(state().status & StatusConfigured) && !(state().extStatus & ExtStatusService)) {
        statusLabel->setText(tr("НЕ НАСТРОЕН"));
        return;
    }
    switch (state().status & StatusModeMask) {
    case StatusModeOff:
        statusLabel->setText(tr("ВЫКЛЮЧЕН"));
        break;
    case StatusModeWaiting:
        statusLabel->setText(tr("ОЖИДАНИЕ"));
        break;
    case StatusModeRecording:
        statusLabel->setText(tr("ЗАПИСЬ"));
        break;
    default:
        // Other mode values keep what the label showed last.
        break;
    }
}

void VialtoState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    const bool enabled = isEnabled();
    // Showing everything first is deliberate: the Refresh below hides again the labels that have
    // nothing to say. In the other order, labels without text would reappear.
    for (QLabel *label : {timeLabel, statusLabel, temperatureLabel, violationsLabel, messagesLabel})
        label->setVisible(enabled);
    if (!enabled) {
        title->setText(
            tr("ПО ДЛЯ АВТОНОМНЫХ ТЕРМОРЕГИСТРАТОРОВ Tevrok-Vialto\nКОНФИГУРИРОВАНИЕ И РАБОТА С ДАННЫМИ"));
    } else if (session->LastStateError() != 0) {
        // The state image is not drawn after a failed read, as its values would pass for current
        // ones.
        temperatureLabel->setText(QStringLiteral("---"));
        for (QLabel *label : {messagesLabel, violationsLabel, timeLabel, statusLabel})
            label->clear();
    } else {
        Refresh();
    }
}
