// The text typed into the time-zone box: validated at every cursor position,
// then read as a value the way the spin box does when the text is acceptable.

#include "FuzzSupport.h"

#include "panels/TimeOffsetSpinBox.h"
#include "session/SettingsRules.h"

#include <QApplication>

namespace {
// The checks the box runs on typed text, reachable from outside.
class TypedBox : public TimeOffsetSpinBox
{
public:
    using TimeOffsetSpinBox::validate;
    using TimeOffsetSpinBox::valueFromText;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TypedBox box;
    const QString typed = QString::fromUtf8(Fuzz::Bytes(data, size));
    for (int pos = 0; pos <= typed.size(); ++pos) {
        QString text = typed;
        int cursor = pos;
        if (box.validate(text, cursor) == QValidator::Acceptable) {
            const int value = box.valueFromText(text);
            if (value < -SettingsRules::MaxOffsetMinutes || value > SettingsRules::MaxOffsetMinutes)
                __builtin_trap(); // an accepted text gives an offset the box can hold
        }
    }
    return 0;
}
