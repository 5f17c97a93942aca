/*
 * Finds the line edit inside a spin box to clear its selection, and can repeat that on each value
 * change of an integer or a double box.
 */
#include "panels/SpinBoxSelection.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

void DeselectText(QAbstractSpinBox *box)
{
    if (auto *edit = box->findChild<QLineEdit *>())
        edit->deselect();
}

void DeselectTextOnChange(QAbstractSpinBox *box)
{
    auto deselect = [box] { DeselectText(box); };
    // valueChanged belongs to the two subclasses, so any other box gets no connection.
    if (auto *spin = qobject_cast<QSpinBox *>(box))
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), box, deselect);
    else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(box))
        QObject::connect(doubleSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), box, deselect);
}
