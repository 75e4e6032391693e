/*
 * Implements the shared panel behaviour for exactly two bases, QWidget and QDialog, instantiated
 * at the end, so the header's extern declarations keep every other file from building its own
 * copy. Mouse presses, drags and releases go first to the dragging helper, which judges them by
 * the band predicate given at construction; a move it does not take goes to the menu-bar owner, if
 * the panel names one. Keys are accepted before anything else, so none reaches a window behind the
 * panel.
 */
#include "frontend/PanelWindow.h"

#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The null check comes first, so a panel that never set the button sends that key to otherKey;
// visibility is judged relative to the panel, so a button counts as shown even before the panel
// itself is on screen.
bool takesKey(const QWidget* panel, const CustomButton* button) {
    return button && button->isVisibleTo(panel) && button->isEnabled();
}
} // namespace

// The frameless flag is added to whatever kind the caller passes, so every panel is drawn without
// a system frame.
template <class Base>
PanelWindow<Base>::PanelWindow(QWidget* owner, Qt::WindowFlags kind, std::function<bool(QPoint)> inBand)
    : Base(owner, kind | Qt::FramelessWindowHint), dragging(this, std::move(inBand)) {}

template <class Base>
void PanelWindow<Base>::closeBy(CustomButton* pressed) {
    // Reset while the button is surely still alive, before close can start the panel's teardown.
    pressed->status = CustomButton::idle;
    this->close();
}

template <class Base>
void PanelWindow<Base>::paintEvent(QPaintEvent*) {
    // A null face paints nothing here, leaving the face to a subclass's own paintEvent.
    if (face.isNull()) return;
    QPainter g(this);
    g.drawImage(0, 0, face);
}

template <class Base>
void PanelWindow<Base>::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // A key that maps to code 0 is still accepted above, but goes nowhere.
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(event));
    if (code == KeyCodes::escape && takesKey(this, escapeButton)) escapeButton->visiblyPress();
    else if (code == KeyCodes::returnKey && takesKey(this, returnButton)) returnButton->visiblyPress();
    else if (code != 0) otherKey(code);
}

template <class Base>
void PanelWindow<Base>::mousePressEvent(QMouseEvent* event) {
    // An unclaimed press is ignored, so Qt may offer it elsewhere.
    if (dragging.press(event)) event->accept();
    else event->ignore();
}

template <class Base>
void PanelWindow<Base>::mouseMoveEvent(QMouseEvent* event) {
    // While a drag is under way the move stops here and the menu bar is left alone.
    if (dragging.drag(event)) return;
    if (QWidget* owner = menuBarOwner()) FrontEndKit::menuBarFollowsPointer(owner, event);
}

template <class Base>
void PanelWindow<Base>::mouseReleaseEvent(QMouseEvent*) {
    dragging.release();
}

template class PanelWindow<QWidget>;
template class PanelWindow<QDialog>;
