// The one rule of control characters in names, titles and chat.
#include "core/BrimholtError.h"
#include "support/HiddenCharacterNames.h"
#include "support/TestSupport.h"
#include "wire/PlainText.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>

using namespace Wire;

TEST(PlainText, ANameThatCouldShowAsAnothersIsRefusedByTheServerAndByEveryCopy) {
    for (const auto& [name, what] : HiddenCharacterNames::refused()) {
        const QByteArray utf8 = name.toUtf8();
        EXPECT_TRUE(PlainText::holdsControl(name)) << what;
        // The server's rule: the log-in is refused.
        EXPECT_THROW(decodeLogIn("2," + utf8), ReadError) << what;
        // A copy's: no list, confirmation or refusal that names it is taken.
        EXPECT_THROW(decodeUserList("2,1,Ann,\n2,2," + utf8 + ","), ReadError) << what;
        EXPECT_THROW(decodeLogInConfirmed("@2,2," + utf8), ReadError) << what;
        EXPECT_THROW(decodeLogInRefused(utf8), ReadError) << what;
        // The name a copy logs in with has a blank in its place instead.
        const QString sent = loggableUserName(name);
        EXPECT_FALSE(PlainText::holdsControl(sent)) << what;
        EXPECT_NO_THROW(decodeLogIn("2," + sent.trimmed().toUtf8())) << what;
    }
}

TEST(PlainText, NamesOfEveryScriptAndEmojiStillPass) {
    for (const QString& name : HiddenCharacterNames::taken()) {
        const QByteArray utf8 = name.toUtf8();
        EXPECT_FALSE(PlainText::holdsControl(name)) << utf8.constData();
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
