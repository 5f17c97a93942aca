/*
 * Holds the Qt style sheets as constant strings, plus a helper that builds a push button already
 * wearing one of them. Rules for different states of one element have equal weight, so where two
 * states hold at once the later rule wins and the order inside a string matters. Some strings name
 * no widget class and so also reach the children of the widget they are set on; others are tied to
 * a class such as QTableView. The strings are built during static initialisation, so initialisers
 * of globals in other source files must not read them.
 */
#include "ui/Styles.h"

#include <QPushButton>

// FieldStyle on a red background, with white instead of grey text when disabled. The other
// colours, images and the font match FieldStyle, so a change to one usually belongs in both.
const QString FieldAlertStyle = QStringLiteral(
    ":enabled {border-image: url(:/images/border_but3_enabled.png) 10;border-width: 10px;color: "
    "rgb(66,130,175);background-color: red;font: 12pt; }:disabled {border-image: "
    "url(:/images/border_but3_disabled.png) 10;border-width: 10px;color: white;background-color: red;font: "
    "12pt; }:hover {border-image: url(:/images/border_but3_hover.png) 10;border-width: 10px;color: "
    "rgb(5,116,174);background-color: red;font: 12pt; }\n");

// The 10 after each image cuts 10 pixels off every side as the border, and border-width draws it
// at the same 10px, so the corners are not scaled. Change the two numbers together. The hover rule
// stands last to win over the enabled one.
const QString FieldStyle = QStringLiteral(
    ":enabled {border-image: url(:/images/border_but3_enabled.png) 10;border-width: 10px;color: "
    "rgb(66,130,175);font: 12pt; }:disabled {border-image: url(:/images/border_but3_disabled.png) "
    "10;border-width: 10px;color: rgb(154,154,154);font: 12pt; }:hover {border-image: "
    "url(:/images/border_but3_hover.png) 10;border-width: 10px;color: rgb(5,116,174);font: 12pt; }\n");

// Sets no font, so the size comes from elsewhere. Enabled and hover share one text colour; under
// the pointer only the border image changes.
const QString FieldStyleDark = QStringLiteral(
    ":enabled {border-image: url(:/images/border_but3_enabled.png) 10;border-width: 10px;color: "
    "rgb(5,116,174); }:disabled {border-image: url(:/images/border_but3_disabled.png) 10;border-width: "
    "10px;color: rgb(154,154,154); }:hover {border-image: url(:/images/border_but3_hover.png) "
    "10;border-width: 10px;color: rgb(5,116,174); }");

// A pressed arrow is also enabled, so each pressed rule has to follow its enabled rule to show its
// image.
const QString SpinButtonsStyle = QStringLiteral(
    ":up-button:enabled {border-width: 0px;image: url(:/images/spin_up_enabled.png);}:up-button:disabled "
    "{border-width: 0px;image: url(:/images/spin_up_disabled.png);}:up-button:pressed {border-width: "
    "0px;image: url(:/images/spin_up_pressed.png);}/*:up-button:hover {\tborder-width: 0px;\timage: "
    "url(:/images/spin_up_hover.png);}*/:down-button:enabled {border-width: 0px;image: "
    "url(:/images/spin_down_enabled.png);}:down-button:disabled {border-width: 0px;image: "
    "url(:/images/spin_down_disabled.png);}:down-button:pressed {border-width: 0px;image: "
    "url(:/images/spin_down_pressed.png);}/*:down-button:hover {\tborder-width: 0px;\timage: "
    "url(:/images/spin_down_hover.png);}*/");

// Borrows the down arrow images of the spin buttons, so replacing those files changes both
// controls.
const QString DropDownStyle =
    QStringLiteral(":drop-down { padding-top: -5px; padding-left: -5px; }:drop-down:enabled {border-width: "
                   "0px;image: url(:/images/spin_down_enabled.png);}:drop-down:disabled {border-width: "
                   "0px;image: url(:/images/spin_down_disabled.png);}:drop-down:pressed {border-width: "
                   "0px;image: url(:/images/spin_down_pressed.png);}:drop-down:hover {border-width: "
                   "0px;image: url(:/images/spin_down_hover.png);}");

// The pointer is over a button while it is clicked, so the pressed rule comes after the hover
// rule; the other way round the pressed image would not show.
const QString ButtonStyle12 = QStringLiteral(
    ":enabled {border-image: url(:/images/border_but0_enabled.png) 10;border-width: 10px;color: white;font: "
    "12pt; }:disabled {border-image: url(:/images/border_but0_disabled.png) 10;border-width: 10px;color: "
    "rgb(154,154,154);font: 12pt; }:hover {border-image: url(:/images/border_but0_hover.png) "
    "10;border-width: 10px;color: white;font: 12pt; }:pressed {border-image: "
    "url(:/images/border_but0_pressed.png) 10;border-width: 10px;color: white;font: 12pt; }");

// Joined from ButtonStyle12, which must stay defined above it in this file: globals are
// initialised in order of definition. The checked rule comes last, so a checked button keeps the
// pressed image even while hovered or disabled.
const QString ToggleButtonStyle12 =
    ButtonStyle12 +
    QStringLiteral(":checked {border-image: url(:/images/border_but0_pressed.png) 10;border-width: "
                   "10px;color: white;font: 12pt; }");

// Same rules as ButtonStyle12 at 10pt. The text is a separate copy, so a new image or colour has
// to be entered in both.
const QString ButtonStyle10 = QStringLiteral(
    ":enabled {border-image: url(:/images/border_but0_enabled.png) 10;border-width: 10px;color: white;font: "
    "10pt; }:disabled {border-image: url(:/images/border_but0_disabled.png) 10;border-width: 10px;color: "
    "rgb(154,154,154);font: 10pt; }:hover {border-image: url(:/images/border_but0_hover.png) "
    "10;border-width: 10px;color: white;font: 10pt; }:pressed {border-image: "
    "url(:/images/border_but0_pressed.png) 10;border-width: 10px;color: white;font: 10pt; }");

// Bare declarations without a selector, so this string is set on its own; joined to one that holds
// selectors, the sheet would not parse.
const QString TitleTextStyle = QStringLiteral("color: rgb(66,130,175); font: 16pt;");

// The class names keep these rules to the table and its headers, away from other widgets placed
// inside. Disabled cells use white text, unlike the grey of ListStyle.
const QString TableStyle =
    QStringLiteral("QTableView {color: rgb(66,130,175);font: 12pt;}QTableView::item:enabled {border-image: "
                   "url(:/images/border_but3_enabled.png) 10;border-width: 10px;color: rgb(66,130,175);font: "
                   "12pt; }QTableView::item:disabled {border-image: url(:/images/border_but3_disabled.png) "
                   "10;border-width: 10px;color: white;font: 12pt; }QTableView::item:hover {border-image: "
                   "url(:/images/border_but3_hover.png) 10;border-width: 10px;color: rgb(5,116,174);font: "
                   "12pt; }QHeaderView {color: rgb(5,116,174);font: 12pt;}");

// Checked and unchecked exclude each other, so the order is free here. There is no disabled rule:
// a disabled switch keeps the same images.
const QString SwitchIndicatorStyle = QStringLiteral(
    "::indicator:checked {border-width: 0px;image: url(:/images/but_on_enabled.png);}::indicator:unchecked "
    "{border-width: 0px;image: url(:/images/but_off_enabled.png);}");

// Checked draws but_female.png and unchecked but_male.png, so code that reads or sets the check
// state has to use the same mapping.
const QString GenderIndicatorStyle = QStringLiteral(
    "::indicator:unchecked {border-width: 0px;image: url(:/images/but_male.png);}::indicator:checked "
    "{border-width: 0px;image: url(:/images/but_female.png);}");

// Styles vertical bars only. The add-line and sub-line get zero height, which removes the arrow
// buttons. The handle's side margins leave 21 of the 25 pixels, and min-height keeps it large
// enough to grab when the content is long. The pressed gradient runs the other way with the same
// two colours, so the handle looks pushed in.
const QString ScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical {background: rgb(235,236,236);border-top-right-radius: "
    "4px;border-bottom-right-radius: 4px;width: 25px;margin: 0px;left: "
    "10px;}QScrollBar::handle:vertical:enabled {background-color: qlineargradient( x1: 0, y1: 1, x2: 0, y2: "
    "0, stop: 0 #5393C3, stop: 1 #72B2E2);border-radius: 4px;min-height: 20px;margin: 0px 2px 0px "
    "2px;}QScrollBar::handle:vertical:disabled {background-color: qlineargradient( x1: 0, y1: 1, x2: 0, y2: "
    "0, stop: 0 #E5E5E5, stop: 1 #F3F3F3);border-radius: 4px;min-height: 20px;margin: 0px 2px 0px "
    "2px;}QScrollBar::handle:vertical:hover {background-color: qlineargradient( x1: 0, y1: 1, x2: 0, y2: 0, "
    "stop: 0 #5FA8DE, stop: 1 #70B9EF);border-radius: 4px;min-height: 20px;margin: 0px 2px 0px "
    "2px;}QScrollBar::handle:vertical:pressed {background-color: qlineargradient( x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0 #5393C3, stop: 1 #72B2E2);border-radius: 4px;min-height: 20px;margin: 0px 2px 0px "
    "2px;}QScrollBar::add-line:vertical {background: none;height: 0px;subcontrol-position: "
    "right;subcontrol-origin: margin;}QScrollBar::sub-line:vertical {background: none;height: "
    "0px;subcontrol-position: left;subcontrol-origin: margin;}");

// The view itself asks for 12pt, but its item rules ask for 10pt in each state, so a new size for
// the rows goes into the item rules.
const QString TreeStyle = QStringLiteral(
    "\tQTreeView{\t\tfont: 12pt;\t\tcolor: rgb(66,130,175);}\tQTreeView::item {\t\tborder-width: "
    "10px;}\tQTreeView::item:enabled {\t\tcolor: rgb(66,130,175);\t\tfont: 10pt; }\tQTreeView::item:disabled "
    "{ color: rgb(154,154,154); font: 10pt; }\tQTreeView::item:hover { color: rgb(5,116,174); font: 10pt; }");

// Needs arg() with one number before use: %1 is the left offset of the switch in pixels, so 200
// gives "left: 200px". The text keeps 78px free on the right, the width of the switch; change both
// together.
const QString ListStyle = QStringLiteral(
    "\tQListView{\t\tfont: 12pt;\t\tcolor: rgb(66,130,175);}\tQListView::indicator {\t\tleft: "
    "%1px;\t\twidth: 78px;\t\theight: 30px;}\tQListView::indicator:checked {\t\timage: "
    "url(:/images/but_on_enabled.png);}\tQListView::indicator:unchecked {\t\timage: "
    "url(:/images/but_off_enabled.png);}\tQListView::text{\t\tright: 78px;\t\t}\tQListView::item:enabled "
    "{\t\tborder-image: url(:/images/border_but3_enabled.png) 10;\t\tborder-width: 10px;\t\tcolor: "
    "rgb(66,130,175);\t\tfont: 12pt; }\tQListView::item:disabled {\t\tborder-image: "
    "url(:/images/border_but3_disabled.png) 10;\t\tborder-width: 10px;\t\tcolor: rgb(154,154,154);\t\tfont: "
    "12pt; }\tQListView::item:hover {\t\tborder-image: url(:/images/border_but3_hover.png) "
    "10;\t\tborder-width: 10px;\t\tcolor: rgb(5,116,174);\t\tfont: 12pt; }");

const QString LabelStyle =
    QStringLiteral("\tQLabel {color: rgb(5,116,174); font: 12pt;}\tQLabel::enabled { color: rgb(5,116,174); "
                   "}\tQLabel::disabled { color: rgb(154,154,154); }");

// The top padding keeps the dots of "Ё" inside an unselected tab, whose text sits lower.
const QString TabBarStyle = QStringLiteral(
    "\tQTabBar::tab {border-width: 10px; padding-top: 2px; min-width: %2px; min-height: %3px; font: %1pt; "
    "}\tQTabBar::tab:selected {\tborder-image: url(:/images/border_but0_enabled.png) 10; color: "
    "white;}\tQTabBar::tab:!selected {border-image: url(:/images/border_but3_enabled.png) 10;\tcolor: "
    "rgb(66,130,175);}\tQTabBar::tab:disabled {\tborder-image: url(:/images/border_but3_disabled.png) 10; "
    "color: rgb(154,154,154);}\tQTabWidget::tab-bar {left: %4px; }\t");

// Draws the radio button with the same on and off images as SwitchIndicatorStyle, so it looks like
// a switch.
const QString RadioStyle = QStringLiteral(
    "\tQRadioButton {font: 12pt;}\tQRadioButton::enabled { color: rgb(5,116,174); }\tQRadioButton::disabled "
    "{ color: rgb(154,154,154);}\tQRadioButton::indicator:checked { border-width: 0px; image: "
    "url(:/images/but_on_enabled.png);}\tQRadioButton::indicator:unchecked { border-width: 0px; image: "
    "url(:/images/but_off_enabled.png);}");

// Names no state, so the text stays red when the label is disabled too.
const QString ProblemLabelStyle = QStringLiteral("QLabel {color: rgb(200,0,0); font: 12pt;}");

// The parent owns the button and deletes it; with a null parent the caller has to.
QPushButton *StyledButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // Set on the button itself, so it takes precedence over sheets of its ancestors. A later
    // setStyleSheet() replaces it whole rather than adding to it.
    button->setStyleSheet(ButtonStyle12);
    return button;
}
