/*
 * Turns Qt key events into the program's one-character key strings. Named keys go through codeOf()
 * to their fixed codes. With Control held, a printable key comes back as its letter. Any other key
 * comes back as the first character of its text, or as an empty string.
 */
#include "widgets/KeyCodes.h"

#include <QKeyEvent>

namespace KeyCodes {

char16_t codeOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Home: return home;
    case Qt::Key_Enter: return enter;
    case Qt::Key_End: return end;
    case Qt::Key_Help: return help;
    case Qt::Key_Backspace: return backspace;
    case Qt::Key_Tab:
    // Tab and Shift+Tab both give the same code.
    case Qt::Key_Backtab: return tab;
    case Qt::Key_PageUp: return pageUp;
    case Qt::Key_PageDown: return pageDown;
    case Qt::Key_Return: return returnKey;
    case Qt::Key_Escape: return escape;
    case Qt::Key_Left: return leftArrow;
    case Qt::Key_Right: return rightArrow;
    case Qt::Key_Up: return upArrow;
    case Qt::Key_Down: return downArrow;
    case Qt::Key_Delete: return deleteKey;
    default: return 0;
    }
}

QString keyString(const QKeyEvent* event) {
    // A key with its own code wins over whatever text Qt attaches.
    if (const char16_t code = codeOf(event->key())) return keyOf(code);
    const QString text = event->text();
    // With Control held Qt gives the control character ("\x03" for C); the
    // handlers want the letter, and test Command separately.
    if (commandHeld(event->modifiers()) && event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde) {
        const QChar key(event->key());
        // Qt's key code for a letter is its capital, so it is lowered unless Shift is held.
        return QString(event->modifiers() & Qt::ShiftModifier ? key : key.toLower());
    }
    if (text.isEmpty()) return {};
    // Text of several characters is cut to its first.
    return text.left(1);
}

bool commandHeld(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ControlModifier; }
bool optionHeld(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::AltModifier; }

} // namespace KeyCodes
