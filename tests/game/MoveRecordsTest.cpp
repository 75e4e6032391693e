// The records of moves, intended carrier moves, raids and rockets that copies
// of a game send each other: their bytes, the refusal of damaged ones, and the
// anti-aircraft dice a committed move carries.
#include "core/BrimholtError.h"
#include "battle/Die.h"
#include "core/StandardGlobals.h"
#include "game/GamerProfile.h"
#include "game/IntendedMoveRecord.h"
#include "game/MoveRules.h"
#include "game/PieceMoveRecord.h"
#include "game/SpecialAttack.h"
#include "game/SpecialAttacks.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/Transport.h"
#include "pieces/PiecesFixture.h"
#include "support/TestSupport.h"
#include "world/MapZone.h"

#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// Lets byte layouts be written with spaces and '|' between fields, so "00 | 00 11" becomes the
// three bytes 00 00 11.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('|', "")); }

// The faces that hit and miss a gun, which hits on a 1.
constexpr int hitFace = 2;   // one pip
constexpr int missFace = 20; // six pips

// Each test starts in Combat Movement, with an empty undo queue and an application data folder in
// a fresh temporary directory, and zone 1 holds an industrial complex for raids and rockets to
// hit.
class MoveRecords : public Pieces {
protected:
    // The base fixture has to build the world first, because the steps after it use game() and
    // zone().
    void SetUp() override {
        Pieces::SetUp();
        BrimholtGlobals::setApplicationDataFolder(dataFolder.path());
        BrimholtGlobals::clearUndoQueue();
        // Guns fire, and raids are taken, only in Combat Movement, so tests that need another
        // phase switch it themselves.
        game().turnPhase = Phases::combatMovement;
        zone(1)->complex = std::make_shared<IndustrialComplex>(0, 0); // germany's
    }
    // Runs in the reverse order of SetUp: the undo queue is emptied while the data folder is still
    // set, and the base world goes last.
    void TearDown() override {
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::setApplicationDataFolder(QString());
        Pieces::TearDown();
    }
    // A transport in the baltic sea (8) with a soviet infantry pair aboard.
    std::shared_ptr<Transport> loadedTransport() {
        // The transport is the only piece in the baltic, so a replay that names its ID can only
        // mean this transport.
        auto t = add<Transport>(UnitTypes::transport, Powers::soviet, 8);
        auto pair = std::dynamic_pointer_cast<Infantry>(
            BrimholtGlobals::instantiateUnit(UnitTypes::infantry, Powers::soviet, 0, 0, 1, 0, false, QStringLiteral("2")));
        t->cargo[0] = pair;
        // The back link lets a replay and a split half find the transport that carries the pair.
        pair->myTransport = t;
        pair->movesUsed = pair->range;
        // Slot 0 holds the pair and slot 1 stays empty, which is what the tests about empty slots
        // and splits depend on.
        t->capacityUsed = 2;
        return t;
    }
    // The temporary directory lives as long as the fixture and is removed with it.
    QTemporaryDir dataFolder;
};

// A snapshot of what a refused record must leave alone.
struct Board {
    // Kept so that a refused record which split a stack, and so took a new ID, still shows up as a
    // change.
    int lastUnitID;
    QStringList units;
    // Makes one line per unit from its flattened form, its path as zone IDs, its queued gun dice
    // for planes and its selected count for land stacks, so two snapshots are equal only if none
    // of these changed and the units are in the same order.
    explicit Board(const GameInstance& g) : lastUnitID(g.lastUnitID) {
        for (const auto& u : g.allUnits) {
            QStringList path;
            // A zone that has expired shows as -1 instead of being dropped, so a path that loses a
            // zone still reads as different.
            for (const auto& z : u->path) path << QString::number(z.lock() ? z.lock()->ID : -1);
            QString line = u->flatten() + QStringLiteral(" path ") + path.join(',');
            if (auto plane = std::dynamic_pointer_cast<AirUnit>(u)) line += QStringLiteral(" shots %1").arg(plane->potShotResult.size());
            if (auto stack = std::dynamic_pointer_cast<LandUnit>(u)) line += QStringLiteral(" sel %1").arg(stack->numSelected);
            units << line;
        }
    }
    bool operator==(const Board&) const = default;
};

} // namespace

// Checks three records against hand-written bytes, both encoding them and reading them back.
TEST_F(MoveRecords, TheWorkedExamplesAreByteExactBothWays) {
    auto stack = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0, 3);
    stack->ID = 17;
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 0);
    fighter->ID = 40;
    auto transport = loadedTransport();
    transport->ID = 55;

    PieceMoveRecord infantry;
    infantry.unitID = 17;
    infantry.selectedCount = 2;
    infantry.xFraction = 0.5;
    infantry.yFraction = 0.25;
    infantry.path = {12, 13};
    PieceMoveRecord plane;
    plane.unitID = 40;
    plane.xFraction = 0.5;
    plane.yFraction = 0.25;
    plane.potShots = QVector<int>{2};
    plane.path = {30, 31, 32};
    PieceMoveRecord cargo;
    cargo.disembark = true;
    cargo.unitID = 55;
    cargo.cargoSlot = PieceMoveRecord::repeatSplit;
    cargo.xFraction = 0.75;
    cargo.yFraction = 0.5;
    cargo.path = {7, 8};

    // Fields are written big-endian in this order: flag, two-byte unit ID, then either a count for
    // a land stack, nothing for a plane, or the cargo slot for a disembark, then x and y as 8-byte
    // doubles (3F E0... is 0.5), the target ID, any dice, and then two bytes per path zone to the
    // end. For example, unit 17 is written 00 11 and the path 12, 13 is written 00 0C 00 0D.
    const std::pair<PieceMoveRecord, QByteArray> cases[] = {
        {infantry, hex("00 | 00 11 | 00 02 | 3F E0 00 00 00 00 00 00 | 3F D0 00 00 00 00 00 00 | FF FF | 00 0C | 00 0D")},
        {plane, hex("00 | 00 28 | 3F E0 00 00 00 00 00 00 | 3F D0 00 00 00 00 00 00 | FF FF | 00 00 | 00 02 | 00 1E | "
                    "00 1F | 00 20")},
        {cargo, hex("01 | 00 37 | FF FF | 3F E8 00 00 00 00 00 00 | 3F E0 00 00 00 00 00 00 | FF FF | 00 07 | 00 08")},
    };
    // Only a disembark record writes a cargo slot, so every other record reads it back as 0. No
    // case sets a target, and the FF FF in each layout reads back as -1.
    for (const auto& [record, bytes] : cases) {
        EXPECT_EQ(record.encode().toHex(' '), bytes.toHex(' ')) << record.unitID;
        const PieceMoveRecord back = PieceMoveRecord::read(bytes, game());
        EXPECT_EQ(back.disembark, record.disembark) << record.unitID;
        EXPECT_EQ(back.unitID, record.unitID);
        EXPECT_EQ(back.cargoSlot, record.disembark ? record.cargoSlot : 0);
        EXPECT_EQ(back.selectedCount, record.selectedCount);
        EXPECT_EQ(back.xFraction, record.xFraction);
        EXPECT_EQ(back.yFraction, record.yFraction);
        EXPECT_EQ(back.targetID, -1);
        EXPECT_EQ(back.potShots, record.potShots);
        EXPECT_EQ(back.path, record.path);
    }
}

// of() builds a record from a live piece: the piece, the disembark flag, the destination point,
// the map size, then a target and further data, left empty here.
TEST_F(MoveRecords, TheSenderWritesTheMoveItCommits) {
    // A split pair leaving its transport writes the repeat marker; whole
    // cargo writes its slot; a plane outside combat writes no dice.
    auto transport = loadedTransport();
    auto pair = std::static_pointer_cast<LandUnit>(transport->cargo[0]);
    // The pair is whole in slot 0, so its record names that slot.
    EXPECT_EQ(PieceMoveRecord::of(*pair, true, {0, 0}, {1000, 500}, nullptr, {}).cargoSlot, 0);
    auto half = pair->splitStack(1);
    transport->cargo[1] = half;
    half->myTransport = transport;
    // Once a split half sits in slot 1, the record writes the repeat marker, so the receiver
    // repeats the split instead of moving a slot.
    EXPECT_EQ(PieceMoveRecord::of(*pair, true, {0, 0}, {1000, 500}, nullptr, {}).cargoSlot,
              PieceMoveRecord::repeatSplit);

    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 0);
    fighter->path = {zone(0), zone(5)};
    // The destination is stored as a fraction of the map size: 250/1000 gives 0.25, and 125/500
    // gives 0.25.
    const auto r = PieceMoveRecord::of(*fighter, false, {250, 125}, {1000, 500}, nullptr, {});
    EXPECT_EQ(r.potShots, QVector<int>{});
    EXPECT_EQ(r.xFraction, 0.25);
    EXPECT_EQ(r.yFraction, 0.25);
    EXPECT_EQ(r.path, (QVector<int>{0, 5}));
    // After the flag, ID, two doubles and target (1+2+16+2 bytes) comes the dice field, where FF
    // FF means no dice.
    EXPECT_EQ(r.encode().mid(1 + 2 + 16 + 2, 2), hex("FF FF")) << "no dice: upper index -1";
}

// Each case breaks a sound record in one way, and the board must come out of the refusal
// unchanged.
TEST_F(MoveRecords, DamagedRecordsAreRefusedWholeWithNothingMoved) {
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 0, 2);
    auto transport = loadedTransport();
    // The fighter flies from karelia over poland into germany, past a gun in each.
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 5);
    auto german = add<Tank>(UnitTypes::tank, Powers::germany, 11);
    // German guns in zones 1 and 11 lie on the fighter's flight path 5, 11, 1, so a sound flight
    // may carry up to two dice.
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 1);
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 11);

    auto tankMove = [&](std::initializer_list<int> path, int count = 2, double x = 0.5, double y = 0.5,
                        int target = -1) {
        PieceMoveRecord r;
        r.unitID = tank->ID;
        r.selectedCount = count;
        r.xFraction = x;
        r.yFraction = y;
        r.targetID = target;
        r.path = path;
        return r.encode();
    };
    auto unload = [&](int slot, std::initializer_list<int> path) {
        PieceMoveRecord r;
        r.disembark = true;
        r.unitID = transport->ID;
        r.cargoSlot = slot;
        r.path = path;
        return r.encode();
    };
    auto flight = [&](QVector<int> shots, std::initializer_list<int> path) {
        PieceMoveRecord r;
        r.unitID = fighter->ID;
        r.potShots = shots;
        r.path = path;
        return r.encode();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first byte is the disembark flag, and 2 is neither false nor true.
    QByteArray flagTwo = tankMove({0, 5});
    flagTwo[0] = 2;

    // Each is sound but for the one thing its name says.
    ASSERT_NO_THROW(PieceMoveReplay::decode(tankMove({0, 5}), game()));
    ASSERT_NO_THROW(PieceMoveReplay::decode(unload(PieceMoveRecord::repeatSplit, {8, 5}), game()));
    ASSERT_NO_THROW(PieceMoveReplay::decode(flight({missFace, hitFace}, {5, 11, 1}), game()));
    const std::pair<const char*, QByteArray> cases[] = {
        {"an empty body", QByteArray()},
        {"a flag that is neither", flagTwo},
        {"a body cut short", tankMove({0, 5}).left(7)},
        {"half a zone at the end", tankMove({0, 5}) + '\x01'},
        {"no path", tankMove({0, 5}).left(1 + 2 + 2 + 16 + 2)},
        {"a unit not on the board", [&] {
             PieceMoveRecord r;
             r.unitID = 999;
             r.path = {0};
             return r.encode();
         }()},
        {"a zone off the map", tankMove({0, 999})},
        {"a path that starts elsewhere", tankMove({5, 0})},
        {"a leg to a zone not beside the last", tankMove({0, 11})},
        {"more legs than the tank has moves", tankMove({0, 5, 0, 6})},
        {"a tank into the sea", tankMove({0, 8})},
        {"none of the stack", tankMove({0, 5}, 0)},
        {"more than the stack", tankMove({0, 5}, 3)},
        {"a destination that is not a number", tankMove({0, 5}, 2, nan)},
        {"a destination off the map", tankMove({0, 5}, 2, 0.5, 1.5)},
        {"a target that is not where the move ends", tankMove({0, 5}, 2, 0.5, 0.5, german->ID)},
        {"a target that is not on the board", tankMove({0, 5}, 2, 0.5, 0.5, 777)},
        {"another power's piece", [&] {
             PieceMoveRecord r;
             r.unitID = german->ID;
             r.selectedCount = 1;
             r.path = {11, 5};
             return r.encode();
         }()},
        {"cargo from a piece that is no transport", [&] {
             PieceMoveRecord r;
             r.disembark = true;
             r.unitID = tank->ID;
             r.path = {0, 5};
             return r.encode();
         }()},
        {"cargo slot 2", unload(2, {8, 5})},
        {"an empty cargo slot", unload(1, {8, 5})},
        {"cargo into the sea", unload(0, {8, 10})},
        {"cargo two zones inland", unload(0, {8, 5, 6})},
        {"a die face no die has", flight({24}, {5, 11})},
        {"a negative die face", flight({-1}, {5, 11})},
        {"dice for guns not on the path", flight({missFace}, {5, 0})},
        {"more dice than guns", flight({missFace, missFace, missFace}, {5, 11, 1})},
        {"dice after the plane was hit", flight({hitFace, missFace}, {5, 11, 1})},
        {"an impossible count of dice", flight({}, {5, 0}).left(1 + 2 + 16 + 2) + hex("7F FF 00 00")},
    };
    // One snapshot serves every case, because each refusal has to leave the board exactly as it
    // found it.
    const Board before(game());
    for (const auto& [what, body] : cases) {
        EXPECT_THROW(PieceMoveReplay::decode(body, game()), ReadError) << what;
        EXPECT_EQ(Board(game()), before) << what;
    }
    // Along with refusing, a bad leg gives this exact text to the player.
    try {
        PieceMoveReplay::decode(tankMove({0, 11}), game());
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "A move from another player makes a leg the piece may not make.");
    }
}

// begin() also takes the map size and the profile of the player who sent the move; only the player
// who owns the Soviet power, which is both on turn and the tank's owner, is accepted.
TEST_F(MoveRecords, AMoveIsTakenOnlyFromThePlayerOfThePowerOnTurnOrOfThePieceItself) {
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 0, 2);
    PieceMoveRecord r;
    r.unitID = tank->ID;
    r.selectedCount = 2;
    r.path = {0, 5};
    const auto player = [](QVector<int> powers) {
        auto p = std::make_shared<GamerProfile>();
        p->countries = std::move(powers);
        return p;
    };
    const auto soviet = player({Powers::soviet}), german = player({Powers::germany}), japanese = player({Powers::japan});
    game().players = {soviet, german, japanese};
    game().whoseTurn = Powers::soviet;
    const Board before(game());
    // Neither the German nor the Japanese player owns the tank or is on turn, so both are refused
    // and the board stays unchanged.
    for (const auto& other : {german, japanese}) {
        EXPECT_THROW(PieceMoveReplay::begin(r.encode(), game(), QSizeF(1000, 500), other), ReadError);
        EXPECT_EQ(Board(game()), before);
    }
    EXPECT_EQ(PieceMoveReplay::begin(r.encode(), game(), QSizeF(1000, 500), soviet).mover, tank);
    game().players.clear();
}

// decode only checks a record and changes nothing; prepare() then repeats on this copy what the
// sender did before moving.
TEST_F(MoveRecords, AReplayRepeatsTheSplitTheCountAndTheDice) {
    auto transport = loadedTransport();
    const int lastID = game().lastUnitID;
    PieceMoveRecord r;
    r.disembark = true;
    r.unitID = transport->ID;
    r.cargoSlot = PieceMoveRecord::repeatSplit;
    r.path = {8, 5};
    PieceMoveReplay replay = PieceMoveReplay::decode(r.encode(), game());
    EXPECT_EQ(game().lastUnitID, lastID) << "decoding changes nothing";
    const auto mover = replay.prepare();
    // The split in prepare() takes the next ID, the same one the sender's split took, so unit IDs
    // stay in step on every copy.
    EXPECT_EQ(game().lastUnitID, lastID + 1) << "the split half takes the next ID, as on the sender";
    // The piece that moves stays in slot 0 with count 1, and the new half takes slot 1, linked
    // back to the transport.
    EXPECT_EQ(mover, transport->cargo[0]);
    ASSERT_TRUE(transport->cargo[1]);
    EXPECT_EQ(transport->cargo[1]->ID, lastID + 1);
    EXPECT_EQ(transport->cargo[1]->myTransport.lock(), transport);
    EXPECT_EQ(std::static_pointer_cast<LandUnit>(mover)->count, 1);
    EXPECT_EQ(mover->path.size(), 2);

    // Two of five move: the count is set; the whole stack leaves it alone.
    auto stack = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0, 5);
    // Sending 2 of 5 sets the selection to 2; sending all 5 leaves numSelected at 0, since the
    // whole stack moves.
    for (const auto& [sent, kept] : {std::pair{2, 2}, std::pair{5, 0}}) {
        stack->numSelected = 0;
        PieceMoveRecord m;
        m.unitID = stack->ID;
        m.selectedCount = sent;
        m.path = {0, 5};
        PieceMoveReplay::decode(m.encode(), game()).prepare();
        EXPECT_EQ(stack->numSelected, kept) << sent;
    }

    // A plane's dice are added after any it still holds.
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 0);
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 11);
    // A face already queued from earlier stays first, and the replay's dice are added after it,
    // giving {7, 20}.
    fighter->potShotResult = {7};
    PieceMoveRecord f;
    f.unitID = fighter->ID;
    f.potShots = QVector<int>{missFace};
    // Only the German gun in zone 11 lies on this path, so one die is sound.
    f.path = {0, 5, 11};
    PieceMoveReplay::decode(f.encode(), game()).prepare();
    EXPECT_EQ(fighter->potShotResult, (QVector<int>{7, missFace}));
}

// The path 0, 5, 11, 1 passes two German guns; the Soviet guns in 0 and 5 must not fire at their
// own plane.
TEST_F(MoveRecords, GunsFireOnlyAtPlanesInCombatMovementAndStopAtTheFirstHit) {
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 0);
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 11);
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 1);
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5); // a friendly gun on the way
    add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 0); // the start zone's
    fighter->path = {zone(0), zone(5), zone(11), zone(1)};
    int ones = 0, twos = 0;
    // Sixty fixed seeds run the check with different rolls, and both outcomes are required, so a
    // gun order that never stops, or always stops, would be caught.
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        StandardGlobals::seedRandom(seed);
        const QVector<int> dice = MoveRules::checkForPotshots(*fighter, game());
        ASSERT_TRUE(dice.size() == 1 || dice.size() == 2) << seed;
        for (int face : dice) EXPECT_TRUE(Die::isResultFace(face, false));
        // A single die is allowed only when the first gun hit (one pip), because a hit ends the
        // fire.
        if (dice.size() == 1) {
            EXPECT_EQ(Die::pipsOf(dice[0]), 1) << "only a hit stops the second gun";
            ++ones;
        } else {
            EXPECT_GT(Die::pipsOf(dice[0]), 1) << "the first missed";
            ++twos;
        }
    }
    EXPECT_GT(ones, 0);
    EXPECT_GT(twos, 0);
    // Puts the shared random source back on a fixed seed, so rolls later in the run do not depend
    // on this loop.
    StandardGlobals::seedRandom(1942);

    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_TRUE(MoveRules::checkForPotshots(*fighter, game()).isEmpty()) << "no fire outside combat";
    game().turnPhase = Phases::combatMovement;
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 0);
    tank->path = {zone(0), zone(5), zone(11)};
    EXPECT_TRUE(MoveRules::checkForPotshots(*tank, game()).isEmpty()) << "guns fire at planes only";
}

// With a tank 25 high on a map 800 high, y is held between 12 and 788, and x is never changed: 5
// becomes 12, 795 becomes 788, and x values of -3 and 999 stay as they are.
TEST_F(MoveRecords, ADestinationIsKeptInsideTheMapFromTopToBottom) {
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 0);
    tank->area.width = 20;
    tank->area.height = 25;
    const std::pair<QPointF, QPointF> cases[] = {
        {{40, 5}, {40, 12}}, {{40, 795}, {40, 788}}, {{40, 12}, {40, 12}}, {{40, 788}, {40, 788}},
        {{-3, 400}, {-3, 400}}, {{999, 0}, {999, 12}},
    };
    for (auto [given, want] : cases) {
        QPointF p = given;
        MoveRules::adjustDestination(p, *tank, 800);
        EXPECT_EQ(p, want) << given.x() << "," << given.y();
    }
}

// A body is the carrier's two-byte ID, then nothing for a cancel, one zone for a plain promise, or
// two zones.
TEST_F(MoveRecords, IntendedMovesAreTwoFourOrSixBytes) {
    // The fixture has two seas side by side: the carrier promises the other.
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 10);
    // Writes the ID as four hex digits and turns them into two big-endian bytes.
    const QByteArray id = QByteArray::fromHex(QByteArray::number(carrier->ID, 16).rightJustified(4, '0'));
    const std::pair<IntendedMove, QByteArray> cases[] = {
        {IntendedMove::cancel(carrier), id},
        {IntendedMove{carrier, zone(8), nullptr}, id + hex("00 08")},
        {IntendedMove{carrier, zone(8), zone(10)}, id + hex("00 08 00 0A")},
    };
    for (const auto& [move, bytes] : cases) EXPECT_EQ(move.encode().toHex(), bytes.toHex());

    // The path makes the promise: its last zone, its middle one on two legs.
    carrier->path = {zone(10), zone(8)};
    // A one-leg path promises the zone it ends in.
    EXPECT_EQ(IntendedMove::fromPath(carrier).encode(), id + hex("00 08"));
    carrier->path = {zone(10), zone(8), zone(10)};
    const IntendedMove twoLegs = IntendedMove::fromPath(carrier);
    EXPECT_EQ(twoLegs.via, zone(8));
    EXPECT_EQ(twoLegs.encode().size(), 6);

    // The two-byte body decodes as a cancel with no destination, and apply() then clears the
    // promise; the four-byte body sets the promise to zone 8.
    for (const QByteArray& body : {id, id + hex("00 08")}) {
        const IntendedMove back = IntendedMove::decode(body, game());
        EXPECT_EQ(back.carrier, carrier);
        EXPECT_EQ(back.destination, body.size() == 2 ? nullptr : zone(8));
        back.apply();
        EXPECT_EQ(carrier->promisedDest.lock(), back.destination);
    }

    // A body that is not 2, 4 or 6 bytes long, names a zone that is off the map or is land, names
    // the carrier's own zone, or names an unknown carrier, is refused.
    const std::pair<const char*, QByteArray> refused[] = {
        {"no bytes", QByteArray()},
        {"three bytes", id + hex("00")},
        {"eight bytes", id + hex("00 08 00 0A 00 01")},
        {"a zone off the map", id + hex("03 E7")},
        {"a land zone", id + hex("00 01")},
        {"its own zone", id + hex("00 0A")},
        {"a land zone out of reach", id + hex("00 00")},
        {"a via zone that is land", id + hex("00 08 00 01")},
        {"a two-zone promise back home", id + hex("00 0A 00 08")},
        {"no carrier", hex("03 E7 00 08")},
    };
    for (const auto& [what, body] : refused) EXPECT_THROW(IntendedMove::decode(body, game()), ReadError) << what;

    // Only the power on turn, only in Combat Movement.
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_THROW(IntendedMove::decode(id + hex("00 08"), game()), ReadError);
    game().turnPhase = Phases::combatMovement;
    setTurn(Powers::germany);
    EXPECT_THROW(IntendedMove::decode(id + hex("00 08"), game()), ReadError);
}

// An undoable action is set up first, so the test can show that the raid clears the undo queue.
TEST_F(MoveRecords, ARaidEmptiesTheUndoQueueAndCostsAtMostWhatTheOwnerHas) {
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    ASSERT_TRUE(BrimholtGlobals::lastActionUndoable());
    // A soviet bomber over germany, which has a complex.
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    ASSERT_TRUE(zone(1)->complex) << "the fixture's capitals have complexes";
    game().conflictZones = {zone(1)};
    power(Powers::germany)->cashOnHand = 4;

    // Face 20 is six pips, and Germany has only 4 to lose, so the total is 6 but the loss is held
    // to 4, leaving Germany with 0.
    const SpecialAttacks::Raid raid{bomber, {20}}; // six pips
    // A raid is written as text: the bomber's ID and its faces, joined by commas.
    EXPECT_EQ(raid.encode(), QByteArray::number(bomber->ID) + ",20");
    const auto decoded = SpecialAttacks::Raid::decode(raid.encode(), game());
    EXPECT_EQ(decoded.bomber, bomber);
    SpecialAttacks::commit(decoded, game());
    const auto o = SpecialAttack::raid(decoded);
    SpecialAttack::begin(o); // with no dialog, shown at once
    EXPECT_EQ(o->total, 6);
    EXPECT_EQ(o->loss, 4);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 0);
    EXPECT_TRUE(bomber->bombedAComplex);
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable()) << "nothing before a raid can be undone";
    // The bomber was the only attacker in zone 1, so after its raid no battle is left there.
    EXPECT_FALSE(game().conflictZones.contains(zone(1))) << "the only raider left nothing to fight";
    // The bomber that has raided is marked, so the same record read again is refused.
    EXPECT_THROW(SpecialAttacks::Raid::decode(raid.encode(), game()), ReadError) << "one raid a turn";
}

TEST_F(MoveRecords, ARaidLeavesTheBattleWhileOtherAttackersStayAndBadBodiesAreRefused) {
    auto first = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    auto second = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    game().conflictZones = {zone(1)};
    // Each raiding bomber leaves the battle, and the zone stays a conflict until the last attacker
    // has raided.
    SpecialAttacks::commit(SpecialAttacks::Raid{first, {0}}, game());
    EXPECT_TRUE(game().conflictZones.contains(zone(1))) << "the second bomber still fights";
    SpecialAttacks::commit(SpecialAttacks::Raid{second, {0}}, game());
    EXPECT_FALSE(game().conflictZones.contains(zone(1)));

    auto third = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    auto home = add<Bomber>(UnitTypes::bomber, Powers::soviet, 0);
    const QByteArray id = QByteArray::number(third->ID);
    const std::pair<const char*, QByteArray> refused[] = {
        {"one field", id},
        {"three fields", id + ",1,2"},
        {"a face no die has", id + ",24"},
        {"three dice without heavy bombers", id + ",1~2~3"},
        {"no number", "x,1"},
        {"a number with spaces", " " + id + ",1"},
        {"a unit that is no bomber", QByteArray::number(add<Tank>(UnitTypes::tank, Powers::soviet, 1)->ID) + ",1"},
        {"a bomber at home", QByteArray::number(home->ID) + ",1"},
    };
    for (const auto& [what, body] : refused)
        EXPECT_THROW(SpecialAttacks::Raid::decode(body, game()), ReadError) << what;
    power(Powers::soviet)->advances.append(Weaps::heavyBombers);
    EXPECT_EQ(SpecialAttacks::Raid::decode(id + ",1~2~3", game()).faces, (QVector<int>{1, 2, 3}));
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_THROW(SpecialAttacks::Raid::decode(id + ",1~2~3", game()), ReadError) << "raids in Combat Movement only";
}

TEST_F(MoveRecords, ARocketNeedsTheAdvanceAndFiresOnceATurn) {
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5);
    auto other = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 0);
    // Fields are the gun's ID, its die face and the target zone; zone 1 is Germany's and has a
    // complex.
    const QByteArray body = QByteArray::number(gun->ID) + ",4,1";
    EXPECT_THROW(SpecialAttacks::RocketAttack::decode(body, game()), ReadError) << "no Rockets advance";
    power(Powers::soviet)->advances.append(Weaps::rockets);
    const auto attack = SpecialAttacks::RocketAttack::decode(body, game());
    EXPECT_EQ(attack.target, zone(1));
    EXPECT_EQ(attack.encode(), body);
    const int cash = power(Powers::germany)->cashOnHand;
    SpecialAttacks::commit(attack, game());
    const auto o = SpecialAttack::rocket(attack);
    SpecialAttack::begin(o);
    // Face 4 costs Germany 2 here, taken straight from its cash.
    EXPECT_EQ(o->loss, 2);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, cash - 2);
    EXPECT_EQ(gun->movesUsed, gun->range) << "the gun moves no more this turn";
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable());
    // The flag for the whole power blocks the second gun too, both when it launches here and when
    // a record is read.
    EXPECT_FALSE(SpecialAttacks::mayLaunchRocket(*other, nullptr, game())) << "one rocket a power a turn";
    EXPECT_THROW(SpecialAttacks::RocketAttack::decode(QByteArray::number(other->ID) + ",4,1", game()), ReadError);

    // Clearing the flag lets each body after this be refused only for its own fault.
    power(Powers::soviet)->launchedRocketAttack = false;
    const std::pair<const char*, QByteArray> refused[] = {
        {"a friendly target", QByteArray::number(gun->ID) + ",4,0"},
        {"a target without a complex", QByteArray::number(gun->ID) + ",4,11"},
        {"a zone off the map", QByteArray::number(gun->ID) + ",4,99"},
        {"two dice", QByteArray::number(gun->ID) + ",4~4,1"},
        {"two fields", QByteArray::number(gun->ID) + ",4"},
    };
    for (const auto& [what, b] : refused)
        EXPECT_THROW(SpecialAttacks::RocketAttack::decode(b, game()), ReadError) << what;
}

// A fighter record with a single zone and a carrier as target is taken only while a
// stranded-fighter zone is set, and only when it targets a carrier in that zone.
TEST_F(MoveRecords, AStrandedFighterLandsOnADeckInItsOwnZoneOnEveryCopy) {
    // A British fighter left over the baltic by a sunk carrier, in the Soviet
    // turn's Combat; a British carrier there has room.
    game().turnPhase = Phases::combat;
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::britain, 8);
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::britain, 8);
    PieceMoveRecord r;
    r.unitID = fighter->ID;
    r.targetID = carrier->ID;
    // An empty dice list is set on purpose: the fighter is named by its ID, and its record carries
    // a dice field.
    r.potShots = QVector<int>{};
    r.path = {8};
    EXPECT_THROW(PieceMoveReplay::decode(r.encode(), game()), ReadError) << "nothing is stranded";
    game().strandedFighterZone = zone(8);
    const PieceMoveReplay replay = PieceMoveReplay::decode(r.encode(), game());
    EXPECT_EQ(replay.target, carrier);
    r.targetID = -1;
    EXPECT_THROW(PieceMoveReplay::decode(r.encode(), game()), ReadError) << "not onto a deck";
}
