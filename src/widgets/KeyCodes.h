#pragma once
// The one-character key codes the windows and controls test keys by.
//
// A key reaches a handler as a one-character string: 13 Return, 27 Escape,
// 28 to 31 the Left, Right, Up and Down arrows, 127 Delete; codes below 32
// are control keys, 32 and above printable. "Command" is the Control key,
// "Option" the Alt key.
#include <QString>
#include <Qt>

class QKeyEvent;

namespace KeyCodes {
enum Code : char16_t {
    home = 1,
    enter = 3,
    end = 4,
    help = 5,
    backspace = 8,
    tab = 9,
    pageUp = 11,
    pageDown = 12,
    returnKey = 13,
    escape = 27,
    leftArrow = 28,
    rightArrow = 29,
    upArrow = 30,
    downArrow = 31,
    space = 32,
    deleteKey = 127,
};

// The key of a Qt key event as its one-character string; empty for a key
// that has none (a modifier pressed alone, a function key).
QString keyString(const QKeyEvent* event);
// The code of a Qt key that has a code of its own (Return, arrows, Delete …),
// else 0.
char16_t codeOf(int qtKey);
// A one-character string holding the code.
inline QString keyOf(char16_t code) { return QString(QChar(code)); }
// The code of a key string's one character; 0 for an empty string.
inline char16_t codeOf(const QString& key) { return key.isEmpty() ? 0 : key.at(0).unicode(); }

bool commandHeld(Qt::KeyboardModifiers modifiers);
bool optionHeld(Qt::KeyboardModifiers modifiers);
} // namespace KeyCodes
