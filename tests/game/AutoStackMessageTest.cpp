// The automatic-stacking message: one digit, and nothing else is taken.
#include "game/AutoStackMessage.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/SetupMessages.h"

#include <functional>
#include <string>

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

// A bad preference is refused in the words of the message that carried it:
// a damaged join request is not logged as a stacking choice.
TEST(AutoStackMessage, ARefusalNamesTheMessageThatCarriedIt) {
    const std::pair<const char*, std::function<void(const QByteArray&)>> carriers[] = {
        {"A stacking choice", [](const QByteArray& b) { AutoStackMessage::decode(b); }},
        {"A join request", [](const QByteArray& b) { AutoStackMessage::decode(b, "A join request"); }},
        {"A player-joined message", [](const QByteArray& b) { SetupMessages::decodePlayerJoined("12," + b); }},
    };
    for (const auto& [what, decode] : carriers)
        for (const char* body : {"x", "7"}) {
            try {
                decode(QByteArray(body));
                ADD_FAILURE() << what << " took " << body;
            } catch (const ReadError& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with(what)) << e.what();
            }
        }
}
