#pragma once

// The settings' spin boxes drop the selection of their text whenever their
// value changes, so that typing after an arrow click does not replace it.

class QAbstractSpinBox;

void DeselectText(QAbstractSpinBox *box);
// Connects the box's value changes to DeselectText.
void DeselectTextOnChange(QAbstractSpinBox *box);
