// Every number a game message carries is read by one reader, and only as the
// sender writes one: each decoder refuses the same look-alikes, and the
// refusal names the field it could not read.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "wire/MessageFields.h"
#include "game/AutoStackMessage.h"
#include "game/PhaseButtonMessage.h"
#include "game/PlacementRecord.h"
#include "game/PurchaseRecord.h"
#include "game/ResearchMessages.h"
#include "game/SetupMessages.h"
#include "game/SpecialAttacks.h"
#include "game/SplitRecord.h"
#include "game/StrandedFighterMessages.h"
#include "support/WorldFixture.h"

#include <functional>

using namespace WorldFixture;

namespace {
// Gives every test here the fixture's world, so the lambdas that capture this can read messages
// against game().
class MessageNumbers : public World {};
} // namespace

TEST(MessageFields, ANumberReadsBackAsTheSenderWroteIt) {
    // Each value is written with QByteArray::number, exactly as a sender would write it, and must
    // read back unchanged, including zero and negatives of nine digits.
    for (int n : {0, 7, -1, 40, 123456789, -123456789}) EXPECT_EQ(MessageFields::number(QByteArray::number(n), "A test"), n);
    // Die faces are joined with '~', and each must lie below the face count given, so 95 is taken
    // while 96 is refused.
    EXPECT_EQ(MessageFields::dieFaces("0~23~95", Die::faceCount, "A test"), (QVector<int>{0, 23, 95}));
    EXPECT_EQ(MessageFields::dieFacesText({0, 23, 95}), "0~23~95");
    // The kinds' own ranges.
    EXPECT_THROW(MessageFields::count("-1", "A test"), ReadError);
    // A unit ID of 0 is refused where a plain number of 0 reads, so unit IDs start at 1; zone IDs
    // and counts only refuse negatives.
    EXPECT_THROW(MessageFields::unitID("0", "A test"), ReadError);
    EXPECT_THROW(MessageFields::zoneID("-1", "A test"), ReadError);
    EXPECT_THROW(MessageFields::dieFaces("96", Die::faceCount, "A test"), ReadError);
}

// Each decoder gets the bad text at a spot where it expects a number; decoders that need more
// fields get sound fields around it, so only that spot can be the cause of a refusal.
TEST_F(MessageNumbers, EveryDecoderRefusesANumberTheSenderNeverWrites) {
    // A default-built battle is all the battle-message decoders need in order to reach their
    // number fields.
    Battle battle;
    using Decoder = std::function<void(const QByteArray&)>;
    const std::pair<const char*, Decoder> decoders[] = {
        {"number", [](const QByteArray& f) { MessageFields::number(f, "A test"); }},
        {"count", [](const QByteArray& f) { MessageFields::count(f, "A test"); }},
        {"unit ID", [](const QByteArray& f) { MessageFields::unitID(f, "A test"); }},
        {"zone ID", [](const QByteArray& f) { MessageFields::zoneID(f, "A test"); }},
        {"die faces", [](const QByteArray& f) { MessageFields::dieFaces("3~" + f, Die::faceCount, "A test"); }},
        {"phase button", [](const QByteArray& f) { PhaseButtonMessage::decode(f); }},
        {"stacking choice", [](const QByteArray& f) { AutoStackMessage::decode(f); }},
        {"power choice", [](const QByteArray& f) { SetupMessages::decodeCountryChoice("12," + f + ",True"); }},
        {"research dice", [this](const QByteArray& f) { ResearchMessages::decodeDiceChange(f, game()); }},
        {"breakthroughs", [this](const QByteArray& f) { ResearchMessages::decodeBreakthroughs(f, game()); }},
        {"purchase", [this](const QByteArray& f) { PurchaseRecord::decode(f + ",3,True", game()); }},
        {"split", [this](const QByteArray& f) { SplitRecord::decode(f, game()); }},
        {"placement", [this](const QByteArray& f) { PlacementRecord::decode("0," + f + ",0,0.5,0.5", game()); }},
        {"stranded zone",
         [this](const QByteArray& f) { StrandedFighterMessages::receiveStrandedZone(game(), nullptr, f); }},
        {"lost fighter count",
         [this](const QByteArray& f) { StrandedFighterMessages::receiveLostFighter(game(), nullptr, "1," + f); }},
        {"raid", [this](const QByteArray& f) { SpecialAttacks::Raid::decode(f + ",3", game()); }},
        {"rocket", [this](const QByteArray& f) { SpecialAttacks::RocketAttack::decode(f + ",3,1", game()); }},
        {"bombarder", [&battle](const QByteArray& f) { BattleMessages::decodeBombarder(f, battle); }},
        {"next battle", [&battle](const QByteArray& f) { BattleMessages::decodeDismissOrReset(f, battle); }},
        {"retreat", [&battle](const QByteArray& f) { BattleMessages::decodeRetreat(f, battle); }},
    };
    // Each string looks like a number to a lenient parser: spaces on either side, a plus sign, a
    // leading zero, negative zero, exponent, decimal, hex, empty, a lone minus, ten digits where
    // nine read, and non-ASCII bytes.
    for (const QByteArray& bad : {QByteArray(" 1"), QByteArray("1 "), QByteArray("+1"), QByteArray("01"), QByteArray("-0"),
                                 QByteArray("1e3"), QByteArray("1.0"), QByteArray("0x1"), QByteArray(""), QByteArray("-"),
                                 QByteArray("1234567890"), QByteArray("\xEF\xBC\x91")}) {
        // Every refusal has to quote the exact text it could not read, so the error can be traced
        // to its field.
        const std::string named = "holds \"" + bad.toStdString() + "\" for a number";
        for (const auto& [name, decode] : decoders) {
            try {
                decode(bad);
                // ADD_FAILURE records the failure without stopping the test, so every decoder is
                // still tried with every string.
                ADD_FAILURE() << name << " took \"" << bad.constData() << "\"";
            } catch (const ReadError& e) {
                // Only a ReadError counts as a refusal; any other exception escapes and fails the
                // test.
                EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << name << ": " << e.what();
            }
        }
    }
}
