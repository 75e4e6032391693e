// The one rule of control characters in names, titles and chat, with what a
// name may not hold beside them, and the one way received text is quoted in
// a log.
#include "core/BrimholtError.h"
#include "support/HiddenCharacterNames.h"
#include "support/TestSupport.h"
#include "wire/PlainText.h"
#include "wire/ServerMessages.h"
#include "wire/UserName.h"

#include <gtest/gtest.h>

using namespace Wire;

TEST(PlainText, ANameThatCouldShowAsAnothersIsRefusedByTheServerAndByEveryCopy) {
    for (const auto& [name, what] : HiddenCharacterNames::refused()) {
        const QByteArray utf8 = name.toUtf8();
        // The server's rule: the log-in is refused.
        EXPECT_THROW(decodeLogIn("2," + utf8), ReadError) << what;
        // A copy's: no list, confirmation or refusal that names it is taken.
        EXPECT_THROW(decodeUserList("2,1,Ann,\n2,2," + utf8 + ","), ReadError) << what;
        EXPECT_THROW(decodeLogInConfirmed("@2,2," + utf8), ReadError) << what;
        EXPECT_THROW(decodeLogInRefused(utf8), ReadError) << what;
        // The name a copy logs in with has a blank in its place instead,
        // trimmed.
        const QString sent = loggableUserName(name);
        EXPECT_FALSE(UserName::holdsHidden(sent)) << what;
        EXPECT_NE(sent.trimmed(), name) << what;
        EXPECT_NO_THROW(decodeLogIn("2," + sent.trimmed().toUtf8())) << what;
    }
}

TEST(PlainText, NamesOfEveryScriptAndEmojiStillPass) {
    for (const QString& name : HiddenCharacterNames::taken()) {
        const QByteArray utf8 = name.toUtf8();
        EXPECT_FALSE(UserName::holdsHidden(name)) << utf8.constData();
        EXPECT_EQ(decodeLogIn("2," + utf8).userName, utf8);
        EXPECT_EQ(decodeUserList("2,2," + utf8 + ",").value(0).userName, utf8);
        EXPECT_EQ(loggableUserName(name), name);
    }
}

TEST(PlainText, TitlesTreatHiddenCharactersAsTheOtherControlCharacters) {
    // "Host's Game" to the eye; announced, it shows as what it holds.
    const QString title = QStringLiteral("\u202Eemag s'tsoH");
    EXPECT_EQ(announceableTitle(title), " emag s'tsoH");
    EXPECT_EQ(decodeGameStatus(title.toUtf8()), " emag s'tsoH");
    EXPECT_EQ(decodeGameStatus(QStringLiteral("Two\u2028lines\u2066").toUtf8()), "Two lines ");
    EXPECT_FALSE(PlainText::holdsControl(QString::fromUtf8(decodeGameStatus("\xEF\xBB\xBFHost's Game"))));
    // One character past U+FFFF makes one blank, not two.
    EXPECT_EQ(decodeGameStatus(QString::fromUcs4(U"a\U000E0041b").toUtf8()), "a b");
    EXPECT_FALSE(validTitle(title.toUtf8()));
    EXPECT_THROW(decodeUserList("2,1,Ann," + title.toUtf8()), ReadError);
}

TEST(PlainText, TitlesKeepTheBlanksAndFillersOnlyANameMayNotHold) {
    // A title shows in its own column, never in a name's place: what it
    // holds beside the control characters is listed as it was sent.
    const QByteArray title = QStringLiteral("War\u00A0and\u3164Peace \u2764\uFE0F").toUtf8();
    EXPECT_TRUE(validTitle(title));
    EXPECT_EQ(announceableTitle(QString::fromUtf8(title)), title);
    EXPECT_EQ(decodeGameStatus(title), title);
    EXPECT_EQ(decodeUserList("2,1,Ann," + title).value(0).title, title);
}

TEST(PlainText, ReceivedTextIsLoggedOnOneLineWithEveryByteShown) {
    const std::pair<QByteArray, QString> cases[] = {
        {"Grüße, ok", QStringLiteral("Grüße, ok")},
        {"two\r\nlines\tand a tab", QStringLiteral("two\\r\\nlines\\tand a tab")},
        {"\x1B[2J\x1B]0;owned\x07", QStringLiteral("\\x1B[2J\\x1B]0;owned\\x07")},
        {bytes({'a', 0, 0x7F, 0xC2, 0x85, 'b'}), QStringLiteral("a\\x00\\x7F\\u{0085}b")},
        {"not \xFF\xFE UTF-8 \xC3( \xE2\x82", QStringLiteral("not \\xFF\\xFE UTF-8 \\xC3( \\xE2\\x82")},
        {"overlong \xC0\xAF, surrogate \xED\xA0\x80", QStringLiteral("overlong \\xC0\\xAF, surrogate \\xED\\xA0\\x80")},
        {QStringLiteral("\u202EtsoH \u2028 \uFEFF").toUtf8(), QStringLiteral("\\u{202E}tsoH \\u{2028} \\u{FEFF}")},
        {QString::fromUcs4(U"tag \U000E0041, emoji \U0001F600").toUtf8(), QString::fromUcs4(U"tag \\u{E0041}, emoji \U0001F600")},
        {"C:\\x1B is not an escape", QStringLiteral("C:\\\\x1B is not an escape")},
    };
    for (const auto& [received, logged] : cases) {
        EXPECT_EQ(PlainText::forLog(QByteArrayView(received)), logged) << received.toHex().constData();
        // Nothing in the line breaks it or steers a terminal.
        EXPECT_FALSE(PlainText::holdsControl(PlainText::forLog(QByteArrayView(received)))) << received.toHex().constData();
    }
    // Decoded text is quoted by the same rule.
    EXPECT_EQ(PlainText::forLog(QStringView(u"a\nb")), QStringLiteral("a\\nb"));
    // A long body is cut, never inside a character.
    EXPECT_EQ(PlainText::forLog(QByteArrayView(QByteArray(300, 'x'))), QString(200, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(PlainText::forLog(QByteArrayView(QByteArray(199, 'x') + "\xC3\xBC"), 200), QString(199, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(PlainText::forLog(QByteArrayView(QByteArray(199, 'x') + "\xFF\xFF"), 200),
              QString(199, QLatin1Char('x')) + QStringLiteral("\\xFF") + QChar(0x2026));
}
