#pragma once

// Style sheets shared by the widgets of every panel. Placeholders (%1...) are
// filled with QString::arg before use; see each widget for its arguments.

#include <QString>

class QPushButton;
class QWidget;

extern const QString FieldAlertStyle;
extern const QString FieldStyle;
extern const QString FieldStyleDark;
extern const QString SpinButtonsStyle;
extern const QString DropDownStyle;
extern const QString ButtonStyle12;
// ButtonStyle12 for a button that stays down while its place is shown.
extern const QString ToggleButtonStyle12;
extern const QString ButtonStyle10;
extern const QString TitleTextStyle;
extern const QString TableStyle;
extern const QString SwitchIndicatorStyle;
extern const QString GenderIndicatorStyle;
extern const QString ScrollBarStyle;
extern const QString TreeStyle;
extern const QString ListStyle;
extern const QString LabelStyle;
// LabelStyle for a line that says something failed.
extern const QString ProblemLabelStyle;
extern const QString TabBarStyle;
extern const QString RadioStyle;

// A push button of the panels: its object name (tests and style find it by) and ButtonStyle12.
QPushButton *StyledButton(QWidget *parent, const char *name);
