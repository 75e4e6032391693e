/*
 * Checks KeyCodes::keyString, which turns a Qt key event into the one-character string that key
 * handlers compare against, and the modifier checks commandHeld and optionHeld.
 */
#include "widgets/KeyCodes.h"

#include "widgets/WidgetTestSupport.h"

TEST(KeyCodes, QtKeysBecomeTheOneCharacterCodesHandlersTest) {
    struct Case {
        int qtKey;
        QString text;
        Qt::KeyboardModifiers mods;
        QString want;
    };
    // Keypad Enter gives code 3, not Return's 13, and the four arrows map to 28 to 31. With
    // Control held the letter comes back in lower case instead of the control character in the
    // event text. A lone modifier key or a function key gives an empty string.
    const Case cases[] = {
        {Qt::Key_Return, "\r", Qt::NoModifier, QString(QChar(13))},
        {Qt::Key_Enter, "\r", Qt::KeypadModifier, QString(QChar(3))},
        {Qt::Key_Escape, "\x1b", Qt::NoModifier, QString(QChar(27))},
        {Qt::Key_Left, "", Qt::NoModifier, QString(QChar(28))},
        {Qt::Key_Right, "", Qt::NoModifier, QString(QChar(29))},
        {Qt::Key_Up, "", Qt::NoModifier, QString(QChar(30))},
        {Qt::Key_Down, "", Qt::NoModifier, QString(QChar(31))},
        {Qt::Key_Delete, "\x7f", Qt::NoModifier, QString(QChar(127))},
        {Qt::Key_Backspace, "\b", Qt::NoModifier, QString(QChar(8))},
        {Qt::Key_Tab, "\t", Qt::NoModifier, QString(QChar(9))},
        {Qt::Key_A, "a", Qt::NoModifier, "a"},
        {Qt::Key_A, "A", Qt::ShiftModifier, "A"},
        {Qt::Key_Space, " ", Qt::NoModifier, " "},
        {Qt::Key_Comma, ",", Qt::NoModifier, ","},
        {Qt::Key_Z, "\x1a", Qt::ControlModifier, "z"}, // Command-Z tells the letter
        {Qt::Key_Shift, "", Qt::ShiftModifier, ""},
        {Qt::Key_F5, "", Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.mods, c.text);
        EXPECT_EQ(KeyCodes::keyString(&event), c.want) << c.qtKey;
    }
    // Control counts as the command key and Alt as option, even with Shift also held.
    EXPECT_TRUE(KeyCodes::commandHeld(Qt::ControlModifier));
    EXPECT_FALSE(KeyCodes::commandHeld(Qt::AltModifier));
    EXPECT_TRUE(KeyCodes::optionHeld(Qt::AltModifier | Qt::ShiftModifier));
}
