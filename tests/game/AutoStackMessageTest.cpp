// The automatic-stacking message: one digit, and nothing else is taken.
#include "game/AutoStackMessage.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"

#include <gtest/gtest.h>

TEST(AutoStackMessage, EachPreferenceTravelsAsItsDigit) {
    for (int pref : {AutoStack::never, AutoStack::ifOverlapping, AutoStack::territoryWide}) {
        EXPECT_EQ(AutoStackMessage::encode(pref), QByteArray::number(pref));
        EXPECT_EQ(AutoStackMessage::decode(AutoStackMessage::encode(pref)), pref);
    }
}

TEST(AutoStackMessage, ABodyThatIsNotOneKnownDigitIsRefused) {
    const char* bad[] = {"", "3", "9", "-1", "01", "1 ", " 1", "12", "x", "True"};
    for (const char* body : bad) EXPECT_THROW(AutoStackMessage::decode(QByteArray(body)), ReadError) << body;
}
