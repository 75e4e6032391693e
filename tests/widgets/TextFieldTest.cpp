/*
 * Tests how StandardTextField keeps refused strings out of its text, whether they are typed,
 * pasted or set by the program. FieldFixture installs KitHooks to count beeps, adds the refused
 * list to `disallowed` while the field opens, records each text shown through `textChange`, and
 * logs every key offered to `keyDown`. The tables then compare the resulting text, caret, beeps
 * and keys with what each case expects.
 */
#include "widgets/StandardTextField.h"

#include "widgets/KeyCodes.h"
#include "widgets/WidgetTestSupport.h"

namespace {
// `hooks` is declared before `field`, so the hooks exist before the field opens and are reset only
// after the field is destroyed.
struct FieldFixture {
    KitHooks hooks;
    StandardTextField field;
    QStringList seen; // the texts textChange() showed the owner
    QStringList keys; // the keys keyDown was asked about
    explicit FieldFixture(QStringList refused = {QStringLiteral(",")}) {
        // `refused` is captured by value because the constructor argument is gone by the time
        // `opened` fires during `open()`.
        QObject::connect(&field, &StandardTextField::opened, [&, refused] { field.disallowed << refused; });
        QObject::connect(&field, &StandardTextField::textChange, [this] { seen << field.text(); });
        // Returning false lets every key go on to the field's own handling; the list shows which
        // keys reached the owner.
        field.keyDown = [this](const QString& key) {
            keys << key;
            return false;
        };
        field.open();
    }
};
} // namespace

TEST(StandardTextField, RefusedAndCommandKeysInsertNothing) {
    struct Case {
        const char* name;
        QStringList refused;
        int qtKey;
        QString text;
        Qt::KeyboardModifiers mods;
        int beeps;
        QString result;
        QStringList toOwner;
    };
    // A refused key beeps once, and "other case" shows the refusal ignores case. Control
    // combinations insert nothing without a beep, a two-character entry does not refuse a single
    // "a", and Return goes to the owner without changing the text.
    const Case cases[] = {
        {"comma", {","}, Qt::Key_Comma, ",", Qt::NoModifier, 1, "", {}},
        {"refused with Command", {","}, Qt::Key_Comma, ",", Qt::ControlModifier, 0, "", {}},
        {"Command letter", {","}, Qt::Key_B, "\x02", Qt::ControlModifier, 0, "", {}},
        {"other case", {"x"}, Qt::Key_X, "X", Qt::ShiftModifier, 1, "", {}},
        {"plain letter", {","}, Qt::Key_A, "a", Qt::NoModifier, 0, "a", {"a"}},
        {"two-character entry is no key", {"ab"}, Qt::Key_A, "a", Qt::NoModifier, 0, "a", {"a"}},
        {"Return reaches the owner", {","}, Qt::Key_Return, "\r", Qt::NoModifier, 0, "", {"\r"}},
    };
    for (const Case& c : cases) {
        FieldFixture f(c.refused);
        sendKey(&f.field, c.qtKey, c.text, c.mods);
        EXPECT_EQ(f.hooks.beeps, c.beeps) << c.name;
        EXPECT_EQ(f.field.text(), c.result) << c.name;
        EXPECT_EQ(f.keys, c.toOwner) << c.name;
        // When nothing was inserted, the owner must not have been told of any text change.
        if (c.result.isEmpty()) {
            EXPECT_TRUE(f.seen.isEmpty()) << c.name;
        }
    }
}

TEST(StandardTextField, PastedRefusedStringsAreCutAndTheCaretFollows) {
    struct Case {
        const char* name;
        QStringList refused;
        QString before;
        int caret;
        QString pasted;
        QString after;
        int caretAfter;
        int beeps;
    };
    // "a,b,,c" becomes "abc" with one beep for the whole paste, and the caret lands at 3. In
    // "aabb", cutting the middle "ab" joins the outer "a" and "b" into another "ab", which is cut
    // too.
    const Case cases[] = {
        {"into an empty field", {","}, "", 0, "a,b,,c", "abc", 3, 1},
        {"between ab and cd", {","}, "abcd", 2, ",x,", "abxcd", 3, 1},
        {"nothing refused", {","}, "ab", 1, "xy", "axyb", 3, 0},
        {"other letter case", {"x"}, "", 0, "aXb", "ab", 2, 1},
        {"a removal brings another together", {"ab"}, "", 0, "aabb", "", 0, 1},
    };
    for (const Case& c : cases) {
        FieldFixture f(c.refused);
        f.field.setText(c.before);
        f.field.setCursorPosition(c.caret);
        f.seen.clear();
        f.field.insert(c.pasted);
        EXPECT_EQ(f.field.text(), c.after) << c.name;
        EXPECT_EQ(f.field.cursorPosition(), c.caretAfter) << c.name;
        EXPECT_EQ(f.hooks.beeps, c.beeps) << c.name;
        ASSERT_FALSE(f.seen.isEmpty()) << c.name;
        EXPECT_EQ(f.seen.last(), c.after) << c.name;
        // No text shown to the owner, even briefly, may hold a refused string in any letter case.
        for (const QString& shown : f.seen)
            for (const QString& refused : c.refused) EXPECT_FALSE(shown.contains(refused, Qt::CaseInsensitive)) << c.name;
    }
}

TEST(StandardTextField, ProgramTextIsCleanedAndTheSelectionStaysInsideIt) {
    FieldFixture f;
    f.field.setText(QStringLiteral("a,b"));
    EXPECT_EQ(f.seen, QStringList{QStringLiteral("ab")});
    EXPECT_EQ(f.hooks.beeps, 1);

    // Removed occurrences after the caret would put it past the end.
    f.field.setText(QStringLiteral("abc"));
    f.field.setCursorPosition(1);
    // The caret stood at 1; cutting "x,,,," to "x" must leave it within 0..1.
    f.field.setText(QStringLiteral("x,,,,"));
    EXPECT_EQ(f.field.text(), QStringLiteral("x"));
    EXPECT_GE(f.field.cursorPosition(), 0);
    EXPECT_LE(f.field.cursorPosition(), 1);

    // A selection longer than what is left is cut to the text.
    FieldFixture multi({QStringLiteral("ab")});
    multi.field.setText(QStringLiteral("xyz"));
    // Replacing "yz" with "ab" gives "xab", which is cut to "x", so the selection must end by
    // position 1.
    multi.field.setSelection(1, 2);
    multi.field.insert(QStringLiteral("ab"));
    EXPECT_EQ(multi.field.text(), QStringLiteral("x"));
    EXPECT_LE(multi.field.selectionStart() + static_cast<int>(multi.field.selectedText().size()), 1);
}

TEST(StandardTextField, TakesTheContentFontWhenItOpens) {
    FieldFixture f;
    EXPECT_EQ(f.field.font().family(), AppFonts::familyFor(AppFonts::contentFont));
    // `QFontInfo` checks the family actually resolved, not only the one requested.
    EXPECT_EQ(QFontInfo(f.field.font()).family(), QStringLiteral("Liberation Serif"));
}
