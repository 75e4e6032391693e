#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "game/GameFiles.h"
#include "game/Purchases.h"
#include "game/Research.h"
#include "core/GameMessages.h"
#include "game/WorldState.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Battleship.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/Transport.h"
#include "support/SampleGames.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <tuple>

using namespace WorldFixture;

namespace {

// Answers the game's questions as a test scripts them and records its alerts.
struct ScriptedUi : GameUi {
    QStringList alerts;
    QString fileToSave;
    QString fileToOpen;
    QString suggestedName;
    QString openFolder;
    int askToSaveAnswer = DlgButton::dontSave;
    bool confirmAnswer = true;
    bool alertingDuringDialog = false;
    int displays = 0;
    int saveQuestions = 0;
    int charts = 0;
    void refreshProductionChart() override { ++charts; }
    void gameAlertNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QStringLiteral(" | ") + explanation;
    }
    void eventManagerNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QStringLiteral(" | ") + explanation;
    }
    bool gameAlertConfirm(const QString&, const QString&) override { return confirmAnswer; }
    int gameAlertAskToSave(const QString&, const QString&) override {
        ++saveQuestions;
        return askToSaveAnswer;
    }
    QString chooseFileToSave(const QString& suggested) override {
        suggestedName = suggested;
        alertingDuringDialog = StandardGlobals::alerting;
        return fileToSave;
    }
    QString chooseFileToOpen(const QString& folder) override {
        openFolder = folder;
        return fileToOpen;
    }
    void openMapWindow() override { ++displays; }
    void displayGame(bool) override { ++displays; }
};

// The test world with a game in it, its own folders and a scripted window side.
class SavedGame : public World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::setApplicationDataFolder(dataFolder.path());
        BrimholtGlobals::registerUi(&ui);
    }
    void TearDown() override {
        World::TearDown();
        BrimholtGlobals::setApplicationDataFolder(QString());
    }
    QByteArray saved() { return game().savedGameBytes(); }
    void restore(const QByteArray& bytes, bool isUndo = false) {
        NiceMemoryBlock block(bytes);
        game().restore(block, isUndo);
    }
    // Why restoring BYTES is refused; empty when they are read.
    std::string refusalOf(const QByteArray& bytes) {
        try {
            restore(bytes);
            return {};
        } catch (const ReadError& e) {
            return e.what();
        }
    }
    QString pathIn(const QString& name) const { return QDir(dataFolder.path()).filePath(name); }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dataFolder;
    ScriptedUi ui;
};

// Everything the player could see of the world: the game's bytes cover the
// file's state; the pointers show that no piece was replaced behind its back.
struct Snapshot {
    QByteArray bytes;
    std::shared_ptr<GameInstance> game;
    QVector<std::shared_ptr<Unit>> units;
    QVector<QVector<std::shared_ptr<Unit>>> occupants;
    QVector<std::shared_ptr<GamePiece>> purchases;
    std::shared_ptr<CountryObj> turnTaker;
    int lastUnitID;
    static Snapshot take() {
        Snapshot s{BrimholtGlobals::game->savedGameBytes(), BrimholtGlobals::game, BrimholtGlobals::game->allUnits,
                   {}, BrimholtGlobals::country(1)->newUnits, BrimholtGlobals::turnTaker,
                   BrimholtGlobals::game->lastUnitID};
        for (const auto& z : BrimholtGlobals::territories) s.occupants.append(z->occupants);
        return s;
    }
    void expectSame(const Snapshot& now, const std::string& why) const {
        EXPECT_EQ(now.bytes, bytes) << why;
        EXPECT_EQ(now.game, game) << why;
        EXPECT_EQ(now.units, units) << why;
        EXPECT_EQ(now.occupants, occupants) << why;
        EXPECT_EQ(now.purchases, purchases) << why;
        EXPECT_EQ(now.turnTaker, turnTaker) << why;
        EXPECT_EQ(now.lastUnitID, lastUnitID) << why;
    }
};

} // namespace

// A game put in play (loaded or reverted, or an action undone) brings its own
// holdings: the production chart is redrawn for their incomes, as it is when
// a single zone changes hands.
TEST_F(SavedGame, TheProductionChartIsRedrawnForTheGamePutInPlay) {
    const QByteArray first = saved();
    const struct {
        const char* what;
        std::function<void()> putInPlay;
    } cases[] = {
        {"a saved game", [&] { restore(first); }},
        {"an undone action", [&] { restore(first, true); }},
    };
    for (const auto& c : cases) {
        zone(0)->owner = Powers::germany; // in the game being replaced
        ui.charts = 0;
        c.putInPlay();
        EXPECT_EQ(zone(0)->owner, Powers::soviet) << c.what;
        EXPECT_GE(ui.charts, 1) << c.what;
    }
}

TEST_F(SavedGame, EveryPhaseReadsBackToTheSameGameAndTheSameBytes) {
    for (int phase = 0; phase < Phases::count; ++phase) {
        game().terminate(false);
        SampleGames::setUpRichGame(phase);
        const QByteArray first = saved();
        const int iteration = game().iteration;
        restore(first);
        EXPECT_EQ(saved(), first) << "phase " << phase;
        EXPECT_EQ(game().iteration, iteration + 1);
        EXPECT_FALSE(game().changed);
        EXPECT_EQ(game().title, QStringLiteral("Summer \u2014 1942"));
        EXPECT_EQ(game().turnPhase, phase);
        EXPECT_EQ(BrimholtGlobals::turnTaker, power(Powers::germany));
        EXPECT_TRUE(game().stuffHasChangedHands);
        // Units numbered afresh in record order, cargo included; purchases after.
        ASSERT_EQ(game().allUnits.size(), 11);
        EXPECT_EQ(game().allUnits[0]->ID, 1);
        EXPECT_EQ(game().lastUnitID, 15);
        auto transport = std::dynamic_pointer_cast<Transport>(game().allUnits[3]);
        ASSERT_TRUE(transport && transport->cargo[0] && transport->cargo[1]);
        EXPECT_EQ(transport->cargo[1]->owner, Powers::usa);
        auto carrier = std::dynamic_pointer_cast<Carrier>(game().allUnits[4]);
        ASSERT_TRUE(carrier && carrier->cargo[0] && carrier->cargo[1]);
        EXPECT_EQ(static_cast<Unit*>(zone(1)->AAGun.get()), game().allUnits[2].get());
        EXPECT_TRUE(zone(1)->complex->justPlaced);
        EXPECT_EQ(zone(2)->complex->unitsThisTurn, 2);
        EXPECT_EQ(power(1)->advances, (QVector<int>{Weaps::jetPower, Weaps::longRangeAircraft}));
        ASSERT_EQ(power(1)->newUnits.size(), 3);
        EXPECT_EQ(std::static_pointer_cast<LandUnit>(power(1)->newUnits[0])->count, 3);
        EXPECT_EQ(zone(5)->owner, Powers::germany);
        EXPECT_EQ(zone(5)->invadedFrom.size(), 2);
        EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{zone(5), zone(8)}));
    }
}

namespace {
// A board of 1,200 more units whose places take every form a number on the
// map is written in: fractions of every length, 0, -0, 1 and exponents;
// their text needs the long length form. Every power's infantry stands in
// Karelia, where a battle is to be fought.
QString crowdOfUnits() {
    QStringList records;
    const double forms[] = {0.5, 1.0 / 3, 1e-7, 1, -0.0, 0.125, 9.9999e-5, 2.5e-12, 0.1 + 0.2, 0.999999999};
    for (int i = 0; i < 1200; ++i) {
        const double x = forms[i % 10] / (1 + i / 10), y = double(i) / 1200;
        records << QStringLiteral("0~%1~5~%2~%3~%4~%5~%6~~%7")
                       .arg(i % 5)
                       .arg(QString::number(x, 'g', 17), QString::number(y, 'g', 17))
                       .arg(i % 4)
                       .arg(i % 3)
                       .arg(i % 7 == 0 ? "True" : "False")
                       .arg(1 + i % 9);
    }
    return records.join(QChar(13));
}
} // namespace

TEST_F(SavedGame, GamesAreSavedToTheBytesTheyAlwaysHad) {
    // Other copies of a network game compare saved bytes, and files saved
    // before must read the same: each game's bytes are pinned by their
    // SHA-256. The rich game in every phase, then with a carrier on its way
    // to a promised zone, a bomber that bombed and a battleship that may not
    // bombard, then crowded.
    const char* const want[] = {
        "fe598ec7a572a246453cb30b86c0278a3e78c726c2309bfe30fc329c0e3b3088",
        "712adc1abc2a3e2a8815d4967b7a3ce0777240896f7b7b5596c5a6c161a34617",
        "b473b227f086147b41c29f0bd5e4e21e8ad15532390f88e3000d03200fb7384b",
        "8427ec6aaf9042ad47664801ca8fd220c6042be5d4d1544ca7a0afb64da4d625",
        "46bf2a191453512fb8b3137b01875e85b0a2a2692b3039e5edead174b548818b",
        "5e284dd53202f0fada601fd7a5b2c22b96ffb3bdbfe43302661ee75f3f0d8272",
        "9a183b9d1d7025dd2bd629c29c006f76eb5d913dc328a4b52ceea7d72eea3a63",
        "0611b19a97e08d6699afbd8766bb1efa0dfc76f3b3def209334f2acd8adc72a8",
    };
    for (int i = 0; i < Phases::count + 2; ++i) {
        game().terminate(false);
        SampleGames::setUpRichGame(i < Phases::count ? i : int(Phases::combatMovement));
        if (i >= Phases::count) {
            for (const auto& unit : game().allUnits) {
                if (auto carrier = std::dynamic_pointer_cast<Carrier>(unit)) {
                    carrier->promisedDest = zone(10);
                    carrier->thruZone = zone(8);
                }
                if (auto bomber = std::dynamic_pointer_cast<Bomber>(unit)) bomber->bombedAComplex = true;
                if (auto battleship = std::dynamic_pointer_cast<Battleship>(unit)) battleship->cantBombard = true;
            }
        }
        if (i == Phases::count + 1) game().createUnits(crowdOfUnits());
        const QByteArray file = saved();
        if (i >= Phases::count) {
            EXPECT_TRUE(file.contains("7~1~8~0.4~0.4~0~1~False~~10~8\r")) << "the carrier's promised zone";
        }
        if (i == Phases::count + 1) {
            ASSERT_GT(file.size(), SavedGameFormat::shortUnitsLimit);
        }
        EXPECT_EQ(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().toStdString(), want[i]) << "game " << i;
        // And each reads back to the same bytes.
        restore(file);
        EXPECT_EQ(saved(), file) << "game " << i;
    }
}

TEST_F(SavedGame, FightersAboardReadBackOntoTheirOwnCarrierWhateverTheListOrder) {
    // Two carriers in the baltic, each with a fighter; the list has the
    // carriers side by side and the fighters after them, as a game that no
    // window has re-layered leaves it.
    place({"7~1~8~0.4~0.4~0~0~False", "2~1~8~0.4~0.4~0~0~False~~1", "7~1~8~0.5~0.5~0~0~False",
           "2~1~8~0.5~0.5~0~0~False~~0"});
    auto& units = game().allUnits;
    ASSERT_EQ(units.size(), 4);
    units.move(1, 3); // carrier, carrier, fighter, fighter
    const QByteArray first = saved();
    restore(first);
    EXPECT_EQ(saved(), first);
    for (const auto& unit : game().allUnits)
        if (auto fighter = std::dynamic_pointer_cast<Fighter>(unit)) {
            ASSERT_TRUE(fighter->isAboard());
            EXPECT_EQ(fighter->myCarrier.lock()->cargo[fighter->slotOnCarrier], fighter);
        }
    int carriers = 0;
    for (const auto& unit : game().allUnits)
        if (auto carrier = std::dynamic_pointer_cast<Carrier>(unit)) {
            ++carriers;
            EXPECT_EQ(int(bool(carrier->cargo[0])) + int(bool(carrier->cargo[1])), 1)
                << "each carrier keeps its own fighter";
        }
    EXPECT_EQ(carriers, 2);
}

TEST_F(SavedGame, BattlesAndStrandedFightersTravelWithTheGame) {
    SampleGames::setUpRichGame(Phases::combat);
    // No battle, a stranded-fighter zone: one more short at the very end.
    game().strandedFighterZone = zone(8);
    QByteArray file = saved();
    EXPECT_EQ(file.right(4), bytes({0, 0, 0, 8}));
    game().strandedFighterZone.reset();
    restore(file);
    EXPECT_EQ(game().strandedFighterZone, zone(8));
    EXPECT_EQ(saved(), file);

    // A battle set up: the battle part is its zone alone, and a stranded zone is not written.
    Battle::open(zone(5));
    file = saved();
    EXPECT_EQ(file.right(4), bytes({0, 1, 0, 5}));
    restore(file);
    ASSERT_TRUE(game().battle);
    EXPECT_EQ(game().battle->zone, zone(5));
    EXPECT_EQ(game().combatStatus, CS::setUp);
    EXPECT_EQ(game().strandedFighterZone, nullptr);

    // A battle under way in the baltic after the defender's fire: the
    // counters, the withdrawal step and zones, and an empty log.
    file.chop(4);
    file += bytes({0, 4, 0, 8, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0});
    restore(file);
    ASSERT_TRUE(game().battle);
    EXPECT_EQ(game().battle->zone, zone(8));
    EXPECT_EQ(game().battle->activeDefender, 2);
    EXPECT_EQ(saved(), file);
}

TEST_F(SavedGame, PowerRecordsHaveTheirFixedBytes) {
    auto p = power(0);
    p->cashOnHand = 24;
    NiceMemoryBlock out;
    p->save(out);
    EXPECT_EQ(out.allData(), bytes({0x00, 0x18, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    p->cashOnHand = 5;
    p->researchedWeapons = true;
    p->advances = {Weaps::jetPower, Weaps::longRangeAircraft};
    auto stack = std::static_pointer_cast<LandUnit>(p->makePurchasedPiece(UnitTypes::infantry));
    stack->count = 3;
    p->newUnits = {stack, p->makePurchasedPiece(UnitTypes::fighter)};
    const QByteArray want = bytes({0, 5, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 4, 0, 1, 0, 0, 0, 3, 0, 2});
    NiceMemoryBlock out2;
    p->save(out2);
    EXPECT_EQ(out2.allData(), want);

    // Reading replaces both lists, and a purchase belongs to the power of the record.
    power(3)->advances = {Weaps::rockets};
    power(3)->newUnits = {power(3)->makePurchasedPiece(UnitTypes::tank)};
    NiceMemoryBlock in(want);
    power(3)->restore(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(power(3)->advances, (QVector<int>{Weaps::jetPower, Weaps::longRangeAircraft}));
    ASSERT_EQ(power(3)->newUnits.size(), 2);
    EXPECT_EQ(std::static_pointer_cast<Unit>(power(3)->newUnits[1])->owner, Powers::japan);
}

TEST_F(SavedGame, ZoneRecordsAndTheUntitledHeaderHaveTheirFixedSizes) {
    NiceMemoryBlock out;
    std::string complexes;
    zone(0)->saveStatus(out, complexes);
    EXPECT_EQ(out.size(), 9);
    zone(8)->saveStatus(out, complexes);
    EXPECT_EQ(out.size(), 14);
    EXPECT_TRUE(complexes.empty());

    // An untitled game with no battles starts with a zero byte and ends in
    // the short -1 and combat status 0.
    const QByteArray file = saved();
    EXPECT_EQ(file.at(0), 0);
    EXPECT_EQ(file.right(4), bytes({0xFF, 0xFF, 0, 0}));
}

TEST_F(SavedGame, UnitsTooLongForTheShortLengthStillReadBack) {
    // Over 32767 bytes of records: the length -1 and a 32-bit length.
    QStringList many;
    for (int i = 0; i < 1200; ++i) many << QStringLiteral("0~0~0~0.123456789~0.987654321~0~0~False~~1");
    game().createUnits(many.join(QChar(13)));
    const QByteArray file = saved();
    ASSERT_GT(file.size(), SavedGameFormat::shortUnitsLimit);
    restore(file);
    EXPECT_EQ(game().allUnits.size(), 1200);
    EXPECT_EQ(saved(), file);
}

TEST_F(SavedGame, DamagedFilesAreRefusedAndTheGameGoesOnUntouched) {
    SampleGames::setUpRichGame(Phases::combatMovement);
    const QByteArray good = saved();
    // Where the fields of the test world's file lie: header, then the powers.
    auto header = [&](int at, std::initializer_list<int> patch) {
        QByteArray b = good;
        int i = at;
        for (int v : patch) b[i++] = static_cast<char>(v);
        return b;
    };
    const int titleEnd = 1 + static_cast<unsigned char>(good[0]);
    // The units text lies after the sections before it; find it by writing them.
    NiceMemoryBlock sections;
    sections.writePString(game().title);
    sections.writeData(good.mid(titleEnd, 8));
    for (int p = 0; p < 5; ++p) power(p)->save(sections);
    std::string complexes;
    for (const auto& z : BrimholtGlobals::territories) z->saveStatus(sections, complexes);
    const int unitsAt = static_cast<int>(sections.size());
    const int unitsLength = (static_cast<unsigned char>(good[unitsAt]) << 8) | static_cast<unsigned char>(good[unitsAt + 1]);
    const QByteArray afterUnits = good.mid(unitsAt + 2 + unitsLength);
    auto units = [&](const QString& text) {
        const QByteArray t = text.toUtf8();
        return good.left(unitsAt) + bytes({int(t.size() >> 8), int(t.size() & 0xFF)}) + t + afterUnits;
    };
    const QString goodUnits = QString::fromUtf8(good.mid(unitsAt + 2, unitsLength));
    ASSERT_EQ(units(goodUnits), good);
    const int powersAt = titleEnd + 8;
    // The German carrier in the baltic, free to declare an intended move.
    const QString carrier = QStringLiteral("7~1~8~0.4~0.4~0~1~False");
    ASSERT_TRUE(goodUnits.contains(carrier));

    const struct {
        const char* name;
        QByteArray file;
        const char* reason; // a part of the refusal
    } cases[] = {
        {"empty file", QByteArray(),
         "The file is empty."},
        {"garbage", QByteArray("\x05hello\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07", 18),
         "The file gives the rule on industrial complexes as 7, which cannot be right."},
        {"a title that is not text", header(1, {0xFF}),
         "The title of the game is not readable text."},
        {"a rule flag of 2", header(titleEnd, {2}),
         "The file gives the rule on industrial complexes as 2, which cannot be right."},
        {"turn -1", header(titleEnd + 2, {0xFF, 0xFF}),
         "The file gives the turn number as -1, which cannot be right."},
        {"power 5 on turn", header(titleEnd + 4, {0, 5}),
         "The file gives the power on turn as 5, which cannot be right."},
        {"power -1 on turn", header(titleEnd + 4, {0xFF, 0xFF}),
         "The file gives the power on turn as -1, which cannot be right."},
        {"phase 6", header(titleEnd + 6, {0, 6}),
         "The file gives the phase of the turn as 6, which cannot be right."},
        {"seven advances", header(powersAt + 8, {0, 6}),
         "The file gives the advances of a power as 6, which cannot be right."},
        {"advance 7", header(powersAt + 12 + 10, {0, 7}),
         "The file gives the advance of a power as 7, which cannot be right."},
        {"purchases without their bytes", header(powersAt + 10, {0x7F, 0x00}),
         "The file ends inside the purchases of a power."},
        {"units length beyond the file", units(goodUnits).left(unitsAt) + bytes({0x7F, 0xFF}) + afterUnits,
         "The file ends inside the units."},
        {"units length -2", good.left(unitsAt) + bytes({0xFF, 0xFE}) + good.mid(unitsAt + 2),
         "The file gives the length of the units as -2, which cannot be right."},
        {"long form for a short text", good.left(unitsAt) + bytes({0xFF, 0xFF, 0, 0, 0, 3}) + good.mid(unitsAt + 2),
         "The length of the units is written in the wrong form."},
        {"unit in zone 99", units(goodUnits + "\r0~0~99~0.1~0.1~0~0~False"),
         "Zone 99 is not on the map."},
        {"unit of power 5", units(goodUnits + "\r0~5~0~0.1~0.1~0~0~False"),
         "A unit record gives a unit to a power that does not play."},
        {"unit of type 12", units(goodUnits + "\r12~0~0~0.1~0.1~0~0~False"),
         "A unit record gives a kind of unit that does not exist."},
        {"facing 9", units(goodUnits + "\r0~0~0~0.1~0.1~9~0~False"),
         "A unit record gives a unit a facing other than 0 to 3."},
        {"battleship on land", units(goodUnits + "\r6~0~0~0.1~0.1~0~0~False"),
         "The units put a unit where it cannot stand, in Russia."},
        {"tank at sea", units(goodUnits + "\r1~0~8~0.1~0.1~0~0~False"),
         "The units put a unit where it cannot stand, in Baltic Sea."},
        {"moves used -5", units(goodUnits + "\r1~0~0~0.1~0.1~0~-5~False"),
         "A unit record holds \"-5\" where the number of moves used belongs, which is a whole number of 0 or more."},
        {"position not a number", units(goodUnits + "\r1~0~0~nan~0.1~0~0~False"),
         "A unit record holds \"nan\" where a number belongs."},
        {"position 1e308", units(goodUnits + "\r1~0~0~1e308~0.1~0~0~False"),
         "A unit record places a piece outside the map."},
        {"position 2.5", units(goodUnits + "\r1~0~0~0.1~2.5~0~0~False"),
         "A unit record places a piece outside the map."},
        {"position -0.5", units(goodUnits + "\r1~0~0~-0.5~0.1~0~0~False"),
         "A unit record places a piece outside the map."},
        {"complex at 1.5", units(goodUnits + "\r9~-1~3~1.5~0.1~~0"),
         "A unit record places a piece outside the map."},
        {"a record cut short", units(goodUnits + "\r1~0~0~0.1~0.1"),
         "A unit record is cut short."},
        {"a complex cut short", units(goodUnits + "\r9~-1~3~0.1"),
         "A unit record is cut short."},
        {"stack of none", units(goodUnits + "\r1~0~0~0.1~0.1~0~0~False~~0"),
         "A unit record gives a stack of fewer than one unit."},
        {"fighter aboard no carrier", units("2~1~0~0.1~0.1~0~0~False~~0\r" + goodUnits),
         "A unit record puts a fighter aboard, but no carrier comes before it."},
        {"two complexes in one zone", units(goodUnits + "\r9~-1~0~0.1~0.1~~0"),
         "Unit records put two industrial complexes in one zone."},
        {"complex at sea", units(goodUnits + "\r9~-1~8~0.1~0.1~~0"),
         "The units put an industrial complex at sea."},
        {"a carrier bound for land", units(QString(goodUnits).replace(carrier, carrier + "~~5")),
         "The units give a carrier in Baltic Sea an intended move it could not have declared."},
        {"a carrier bound for where it stands", units(QString(goodUnits).replace(carrier, carrier + "~~8")),
         "The units give a carrier in Baltic Sea an intended move it could not have declared."},
        {"a carrier bound through land", units(QString(goodUnits).replace(carrier, carrier + "~~10~5")),
         "The units give a carrier in Baltic Sea an intended move it could not have declared."},
        {"a carrier bound on another power's turn", units(goodUnits + "\r7~2~10~0.1~0.1~0~0~False~~8"),
         "The units give a carrier in North Sea an intended move it could not have declared."},
        {"units not text", good.left(unitsAt) + bytes({0, 2, 0xC3, 0x28}) + afterUnits,
         "The units are not readable text."},
        {"battle count beyond the zones", good.left(good.size() - 4 - 4) + bytes({0, 40}) + good.right(2),
         "The file gives the battles to fight as 40, which cannot be right."},
        {"battle in zone 99", good.left(good.size() - 4) + bytes({0, 99, 0, 0}),
         "The file gives the zone of a battle to fight as 99, which cannot be right."},
        {"one battle twice", good.left(good.size() - 4) + bytes({0, 5, 0, 0}),
         "The file lists one battle twice."},
        {"combat status 9", good.left(good.size() - 2) + bytes({0, 9}),
         "The file gives the state of the battle as 9, which cannot be right."},
        {"combat status -1", good.left(good.size() - 2) + bytes({0xFF, 0xFF}),
         "The file gives the state of the battle as -1, which cannot be right."},
        {"stranded over land", good + bytes({0, 5}),
         "The file strands fighters over land."},
        {"stranded in zone 300", good + bytes({0x01, 0x2C}),
         "The file gives the zone of stranded fighters as 300, which cannot be right."},
        {"bytes after the end", good + bytes({0, 8, 0}),
         "The file has bytes after the end of the game."},

    };
    for (const auto& [name, file, reason] : cases) {
        const Snapshot before = Snapshot::take();
        NiceMemoryBlock block(file);
        try {
            game().restore(block, false);
            ADD_FAILURE() << name << " was read";
        } catch (const ReadError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << name << " was refused as: " << e.what();
        }
        before.expectSame(Snapshot::take(), name);
    }
    // Cut short anywhere, at every section boundary included.
    for (int n = 0; n < good.size(); ++n) {
        const Snapshot before = Snapshot::take();
        NiceMemoryBlock block(good.left(n));
        EXPECT_THROW(game().restore(block, false), ReadError) << "cut at " << n;
        if (n % 37 == 0) before.expectSame(Snapshot::take(), "cut at " + std::to_string(n));
    }
    EXPECT_EQ(saved(), good);
    // The carrier's intended move to the north sea, through the baltic or not, reads back.
    for (const char* promise : {"~~10", "~~10~8"}) {
        const QByteArray file = units(QString(goodUnits).replace(carrier, carrier + QLatin1String(promise)));
        NiceMemoryBlock block(file);
        EXPECT_NO_THROW(game().restore(block, false)) << promise;
        EXPECT_EQ(saved(), file) << promise;
    }
}

TEST_F(SavedGame, HostileFilesAreRefusedWithTheirReason) {
    SampleGames::setUpRichGame(Phases::placeNewUnits);
    const QByteArray good = saved();
    // The powers' records follow the header; the units text follows the zones.
    NiceMemoryBlock sections;
    sections.writePString(game().title);
    sections.writeData(good.mid(1 + static_cast<unsigned char>(good[0]), 8));
    const int sovietAt = static_cast<int>(sections.size());
    power(0)->save(sections);
    const int sovietEnd = static_cast<int>(sections.size());
    for (int p = 1; p < 5; ++p) power(p)->save(sections);
    std::string complexes;
    // Karelia's record: two owners, the sea battle mark, then invaded from
    // poland and the baltic, and assaulted from the baltic.
    int kareliaAt = 0;
    int germanyAt = 0;
    for (const auto& z : BrimholtGlobals::territories) {
        if (z->ID == 5) kareliaAt = static_cast<int>(sections.size());
        if (z->ID == 1) germanyAt = static_cast<int>(sections.size());
        z->saveStatus(sections, complexes);
    }
    // Germany's record begins with its owner.
    auto germanyHeldBy = [&](int owner) { return good.left(germanyAt) + bytes({0, owner}) + good.mid(germanyAt + 2); };
    ASSERT_EQ(germanyHeldBy(Powers::germany), good);
    auto karelia = [&](int offset, int zoneID) { return good.left(kareliaAt + offset) + bytes({0, zoneID}) + good.mid(kareliaAt + offset + 2); };
    ASSERT_EQ(karelia(7, 11), good);
    ASSERT_EQ(karelia(13, 8), good);
    const int unitsAt = static_cast<int>(sections.size());
    const int unitsLength = (static_cast<unsigned char>(good[unitsAt]) << 8) | static_cast<unsigned char>(good[unitsAt + 1]);
    const QString goodUnits = QString::fromUtf8(good.mid(unitsAt + 2, unitsLength));
    auto units = [&](const QString& text) {
        const QByteArray t = text.toUtf8();
        return good.left(unitsAt) + bytes({int(t.size() >> 8), int(t.size() & 0xFF)}) + t +
               good.mid(unitsAt + 2 + unitsLength);
    };
    // The Soviet record replaced: no cash, both flags clear (one short), no
    // dice, no breakthroughs, no advances, then the purchases.
    auto sovietsBuying = [&](int entries, int infantryEach) {
        NiceMemoryBlock record;
        for (int v : {0, 0, 0, 0, -1, entries - 1}) record.writeShort(v);
        for (int i = 0; i < entries; ++i) {
            record.writeShort(UnitTypes::infantry);
            record.writeShort(infantryEach);
        }
        return good.left(sovietAt) + record.allData() + good.mid(sovietEnd);
    };
    // The complex in the united kingdom (worth 8) has had two units placed.
    const QString placedTwo = QStringLiteral("9~-1~2~0.25~0.4~~2");
    ASSERT_TRUE(goodUnits.contains(placedTwo));
    auto placedAtTheComplex = [&](const char* count) {
        return units(QString(goodUnits).replace(placedTwo, QStringLiteral("9~-1~2~0.25~0.4~~") + QLatin1String(count)));
    };
    ASSERT_EQ(sovietsBuying(0, 0).size(), good.size() + sovietAt - sovietEnd + 12);
    // A record of the units damaged where it stands.
    auto damaged = [&](const char* record, const char* into) {
        const QString was = QLatin1String(record);
        EXPECT_TRUE(goodUnits.contains(was)) << record;
        return units(QString(goodUnits).replace(was, QLatin1String(into)));
    };

    const struct { const char* name; QByteArray file; const char* reason; } cases[] = {
        {"cash of -500", good.left(sovietAt) + bytes({0xFE, 0x0C}) + good.mid(sovietAt + 2),
         "The file gives the cash of a power as -500, which cannot be right."},
        {"a billion infantry", sovietsBuying(32767, 32767),
         "A power has bought more units than any turn's I.P.C.s can pay for."},
        {"infantry for 32769 I.P.C.s", sovietsBuying(1, 10923),
         "A power has bought more units than any turn's I.P.C.s can pay for."},
        {"a battleship in no zone", units(goodUnits + "\r6~2~-1~0.3~0.3~0~0~False"),
         "Line 17 of the units: A unit record puts a unit in no zone, and no transport takes it aboard."},
        {"infantry in no zone and not aboard", units("0~2~-1~0.3~0.3~0~0~False~~1\r" + goodUnits),
         "Line 1 of the units: A unit record puts a unit in no zone, and no transport takes it aboard."},
        {"-3 units placed at a complex", placedAtTheComplex("-3"),
         "The units say -3 units were placed this turn at the industrial complex in United Kingdom, which no turn "
         "allows."},
        {"9 units placed at a complex worth 8", placedAtTheComplex("9"),
         "The units say 9 units were placed this turn at the industrial complex in United Kingdom, which no turn "
         "allows."},
        {"research dice kept after the roll", good.left(sovietAt) + bytes({0, 10, 1, 0, 0, 2}) + good.mid(sovietAt + 6),
         "A power holds research dice after its research roll."},
        {"breakthroughs before the roll", good.left(sovietAt) + bytes({0, 10, 0, 0, 0, 0, 0, 1}) + good.mid(sovietAt + 8),
         "A power has breakthroughs to choose before its research roll."},
        {"karelia invaded from germany", karelia(7, 1),
         "The file has Karelia S.S.R. attacked from Germany, which does not border it."},
        {"karelia assaulted from the north sea", karelia(13, 10),
         "The file has Karelia S.S.R. attacked from North Sea, which is no sea beside it."},
        {"karelia assaulted from poland", karelia(13, 11),
         "The file has Karelia S.S.R. attacked from Poland, which is no sea beside it."},
        {"a title cut short", bytes({5, 'S', 'u'}), "The data ends too soon."},
        {"a stack's \"~~\" short of a byte", damaged("0~0~0~0.1~0.1~0~0~False~~3", "0~0~0~0.1~0.1~0~0~False~3"),
         "Line 1 of the units: A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {"a fighter's \"~~\" become \"~>\"", damaged("2~1~8~0.41~0.4~0~0~False~~1", "2~1~8~0.41~0.4~0~0~False~>1"),
         "Line 9 of the units: A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {"a stack of 3.5", damaged("0~0~0~0.1~0.1~0~0~False~~3", "0~0~0~0.1~0.1~0~0~False~~3.5"),
         "Line 1 of the units: A unit record holds \"3.5\" where the number of units in a stack belongs, which is a "
         "whole number of 0 or more."},
        {"a kind of 0.5", damaged("0~0~0~0.1~0.1~0~0~False~~3", "0.5~0~0~0.1~0.1~0~0~False~~3"),
         "Line 1 of the units: A unit record holds \"0.5\" where the kind of unit belongs, which is a whole number of 0 "
         "or more."},
        {"a Soviet fighter aboard a German carrier",
         damaged("2~1~8~0.41~0.4~0~0~False~~1", "2~0~8~0.41~0.4~0~0~False~~1"),
         "The units put a fighter aboard an enemy's carrier."},
        {"a German infantry aboard a British transport",
         damaged("0~4~-1~0.3~0.3~0~1~False~~1~*", "0~1~-1~0.3~0.3~0~1~False~~1~*"),
         "The units put a unit aboard an enemy's transport."},
        {"a carrier's intended move after Combat Movement",
         damaged("7~1~8~0.4~0.4~0~1~False", "7~1~8~0.4~0.4~0~1~False~~10"),
         "The units give a carrier in Baltic Sea an intended move it could not have declared."},
        {"1.5 units placed at a complex", placedAtTheComplex("1.5"),
         "Line 16 of the units: A unit record holds \"1.5\" where the number of units placed at an industrial complex "
         "belongs, which is a whole number."},
        {"turn 0", good.left(1 + static_cast<unsigned char>(good[0]) + 2) + bytes({0, 0}) +
                       good.mid(1 + static_cast<unsigned char>(good[0]) + 4),
         "The file gives the turn number as 0, which cannot be right."},
        // Entering a neutral country takes it, on the ground or in the air.
        {"a tank in switzerland", units(goodUnits + "\r1~1~7~0.1~0.1~0~1~False~~1"),
         "The units put a unit in Switzerland, a neutral country, which a unit entering takes."},
        {"a fighter over switzerland", units(goodUnits + "\r2~1~7~0.1~0.1~0~1~False"),
         "The units put a unit in Switzerland, a neutral country, which a unit entering takes."},
        // Land entered is taken, or fought for; a battle leaves one side.
        {"German infantry in the united kingdom", units(goodUnits + "\r0~1~2~0.1~0.1~0~1~False~~1"),
         "The units put German units in United Kingdom, held by UK, where no battle is to be fought."},
        {"a Japanese gun in the united kingdom", units(goodUnits + "\r8~3~2~0.1~0.1~0~0~False"),
         "The units put Japanese units in United Kingdom, held by UK, where no battle is to be fought."},
        {"germany held by the USSR under its tanks", germanyHeldBy(Powers::soviet),
         "The units put German units in Germany, held by USSR, where no battle is to be fought."},
        {"a submarine with a class part", damaged("4~3~8~0.5~0.5~2~0~True", "4~3~8~0.5~0.5~2~0~True~~7"),
         "Line 10 of the units: A unit record holds a class part where its kind of unit has none."},
    };
    for (const auto& c : cases) {
        const Snapshot before = Snapshot::take();
        NiceMemoryBlock block(c.file);
        try {
            game().restore(block, false);
            ADD_FAILURE() << c.name << " was read";
        } catch (const ReadError& e) {
            EXPECT_STREQ(e.what(), c.reason) << c.name;
        }
        before.expectSame(Snapshot::take(), c.name);
    }

    // Right at the edges the files read: 32766 I.P.C.s of infantry, a complex
    // worth 8 with 8 placed, a title that opens with a byte-order mark, a
    // Japanese fighter aboard its German ally's carrier, the largest turn
    // count, Soviet infantry in the land of its British ally and in German
    // Karelia where a battle is to be fought, a German fighter over the
    // United Kingdom.
    const QByteArray markedTitle = bytes({6, 0xEF, 0xBB, 0xBF, 'W', 'a', 'r'}) + good.mid(1 + static_cast<unsigned char>(good[0]));
    const QByteArray alliedFighter = damaged("2~1~8~0.41~0.4~0~0~False~~1", "2~3~8~0.41~0.4~0~0~False~~1");
    const QByteArray lastTurn = good.left(1 + static_cast<unsigned char>(good[0]) + 2) + bytes({0x7F, 0xFF}) +
                                good.mid(1 + static_cast<unsigned char>(good[0]) + 4);
    // A unit added after the others, before the complexes, as a save writes it.
    const auto withUnit = [&](const char* record) {
        const qsizetype complexesAt = goodUnits.indexOf(QStringLiteral("\r9~"));
        return units(QString(goodUnits).insert(complexesAt, QStringLiteral("\r") + QLatin1String(record)));
    };
    const QByteArray allies = withUnit("0~0~2~0.1~0.1~0~1~False~~1");
    const QByteArray attackers = withUnit("0~0~5~0.1~0.1~0~1~False~~1");
    const QByteArray overhead = withUnit("2~1~2~0.1~0.1~0~1~False");
    for (const QByteArray& file : {sovietsBuying(1, 10922), placedAtTheComplex("8"), markedTitle, alliedFighter, lastTurn,
                                   allies, attackers, overhead}) {
        NiceMemoryBlock block(file);
        EXPECT_NO_THROW(game().restore(block, false));
        EXPECT_EQ(saved(), file);
    }
}

TEST_F(SavedGame, ResearchDiceAndPurchasesBringBackNoMoreThanAPowerHolds) {
    // Germany is on turn with 36 I.P.C.s of purchases. Dice go back for 5
    // I.P.C.s each whenever they are held, purchases in Purchase Units.
    const struct {
        const char* what;
        int phase;
        int cash;
        int dice;
        const char* reason; // none: the file reads
    } cases[] = {
        {"dice to the last I.P.C.", Phases::purchaseUnits, 21, 6542, nullptr},
        {"one die more", Phases::purchaseUnits, 21, 6543,
         "Germany's research dice and purchases would bring back more I.P.C.s than a power can hold."},
        {"32767 dice", Phases::purchaseUnits, 17, 32767,
         "Germany's research dice and purchases would bring back more I.P.C.s than a power can hold."},
        {"purchases worth more than the cash left", Phases::purchaseUnits, 32767 - 35, 0,
         "Germany's research dice and purchases would bring back more I.P.C.s than a power can hold."},
        // A captured capital's cash may come in after the purchases, which no
        // longer go back.
        {"the same purchases in Combat", Phases::combat, 32767 - 35, 0, nullptr},
    };
    for (const auto& c : cases) {
        game().terminate(false);
        SampleGames::setUpRichGame(c.phase);
        const auto germany = power(Powers::germany);
        germany->researchedWeapons = false;
        germany->unselecteds = 0;
        germany->cashOnHand = c.cash;
        germany->devDice = c.dice;
        EXPECT_EQ(refusalOf(saved()), c.reason ? c.reason : "") << c.what;
    }

    // At the edge the dice and the purchases go back and the game still saves.
    game().terminate(false);
    SampleGames::setUpRichGame(Phases::purchaseUnits);
    auto germany = power(Powers::germany);
    germany->researchedWeapons = false;
    germany->unselecteds = 0;
    germany->cashOnHand = 21;
    germany->devDice = 6542;
    restore(saved());
    germany = power(Powers::germany);
    ASSERT_TRUE(Research::returnAllDice(game()));
    while (!germany->newUnits.isEmpty()) ASSERT_TRUE(Purchases::giveBack(game(), 0));
    EXPECT_EQ(germany->cashOnHand, SavedGameFormat::largestCash);
    EXPECT_NO_THROW(restore(saved()));

    // Research is settled before the turn leaves Purchase Units: no other
    // power holds dice or breakthroughs.
    const struct {
        const char* what;
        int dice;
        bool researched;
        int breakthroughs;
    } outOfTurn[] = {{"dice", 2, false, 0}, {"breakthroughs", 0, true, 1}};
    for (const auto& c : outOfTurn) {
        game().terminate(false);
        SampleGames::setUpRichGame(Phases::purchaseUnits);
        const auto japan = power(Powers::japan);
        japan->devDice = c.dice;
        japan->researchedWeapons = c.researched;
        japan->unselecteds = c.breakthroughs;
        EXPECT_EQ(refusalOf(saved()), "Japan holds research dice or breakthroughs out of its turn.") << c.what;
    }
}

TEST_F(SavedGame, UnitsKeptPastTheirGameStayWhole) {
    // A window or a queue may hold pieces after a restore has replaced their
    // game; the units of one read share their room, and what holds one of
    // them holds it. Later reads make their units where freed room would be.
    SampleGames::setUpRichGame(Phases::combatMovement);
    const QByteArray bytes = saved();
    restore(bytes);
    const QVector<std::shared_ptr<Unit>> kept = game().allUnits;
    ASSERT_FALSE(kept.isEmpty());
    const auto fields = [](const Unit& u) {
        return std::tuple(u.type, u.owner, u.ID, u.percentX, u.percentY, u.facing, u.movesUsed, u.isCasualty);
    };
    std::vector<decltype(fields(*kept[0]))> before;
    for (const auto& unit : kept) before.push_back(fields(*unit));
    for (int round = 0; round < 3; ++round) restore(bytes);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(fields(*kept[i]), before[size_t(i)]) << i;
        EXPECT_NE(game().allUnits[i], kept[i]) << "the game in play has units of its own";
    }
    EXPECT_EQ(saved(), bytes);
}

TEST_F(SavedGame, BytesAfterTheEndAreToldAsSuch) {
    SampleGames::setUpRichGame(Phases::combatMovement);
    const QByteArray good = saved();
    // One byte, a stranded zone and a byte, a stranded zone and two.
    for (const QByteArray& extra : {bytes({0}), bytes({0, 8, 0}), bytes({0, 8, 0, 8})}) {
        NiceMemoryBlock block(good + extra);
        try {
            game().restore(block, false);
            ADD_FAILURE() << extra.size() << " bytes more were read";
        } catch (const ReadError& e) {
            EXPECT_STREQ(e.what(), "The file has bytes after the end of the game.") << extra.size();
        }
    }
}

TEST_F(SavedGame, SavingNamesTheFileAfterTheTurnAndTitlesAnUntitledGame) {
    ui.fileToSave = pathIn(QStringLiteral("Local Game (USSR's 1st Turn).brhsg"));
    game().changed = true;
    EXPECT_TRUE(game().save());
    EXPECT_EQ(ui.suggestedName, QStringLiteral("Local Game (USSR's 1st Turn).brhsg"));
    EXPECT_TRUE(ui.alertingDuringDialog);
    EXPECT_FALSE(StandardGlobals::alerting);
    EXPECT_EQ(game().title, QStringLiteral("Local Game"));
    EXPECT_EQ(game().myFile, ui.fileToSave);
    EXPECT_FALSE(game().changed);
    QFile written(ui.fileToSave);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), saved());

    // A name of the player's own titles the game; a title once given stays.
    game().title.clear();
    ui.fileToSave = pathIn(QStringLiteral("Summer"));
    EXPECT_TRUE(game().save());
    EXPECT_EQ(game().myFile, pathIn(QStringLiteral("Summer.brhsg")));
    EXPECT_EQ(game().title, QStringLiteral("Summer"));
    ui.fileToSave = pathIn(QStringLiteral("Winter.brhsg"));
    EXPECT_TRUE(game().save());
    EXPECT_EQ(game().title, QStringLiteral("Summer"));

    // Cancelled, or a folder that cannot be written: nothing changes but the alert.
    game().changed = true;
    ui.fileToSave.clear();
    EXPECT_FALSE(game().save());
    ui.fileToSave = pathIn(QStringLiteral("no such folder/x.brhsg"));
    EXPECT_FALSE(game().save());
    EXPECT_TRUE(game().changed);
    // Cash beyond what the file's 16 bits hold: no file rather than a wrong one.
    power(0)->cashOnHand = 40000;
    ui.fileToSave = pathIn(QStringLiteral("Rich.brhsg"));
    EXPECT_FALSE(game().save());
    EXPECT_FALSE(QFile::exists(ui.fileToSave));
    EXPECT_EQ(game().myFile, pathIn(QStringLiteral("Winter.brhsg")));
    EXPECT_EQ(ui.alerts.size(), 2);
    EXPECT_FALSE(StandardGlobals::alerting);
}

TEST_F(SavedGame, SavingOntoAFullDiskKeepsTheOldFileAndTellsThePlayer) {
    ui.fileToSave = pathIn(QStringLiteral("Kept.brhsg"));
    ASSERT_TRUE(game().save());
    QFile kept(ui.fileToSave);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray old = kept.readAll();
    kept.close();
    power(0)->cashOnHand = 7;
    game().changed = true;
    for (const QString& name : {QStringLiteral("Kept.brhsg"), QStringLiteral("New.brhsg")}) {
        ui.alerts.clear();
        ui.fileToSave = pathIn(name);
        {
            DiskFull full;
            EXPECT_FALSE(game().save()) << name.toStdString();
        }
        ASSERT_EQ(ui.alerts.size(), 1) << name.toStdString();
        EXPECT_TRUE(ui.alerts[0].startsWith(QStringLiteral("The game could not be saved. | The file \"") + name))
            << ui.alerts[0].toStdString();
        // Still unsaved, and Revert still goes back to the file that was written.
        EXPECT_TRUE(game().changed);
        EXPECT_EQ(game().myFile, pathIn(QStringLiteral("Kept.brhsg")));
    }
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("New.brhsg"))));
}

TEST_F(SavedGame, LoadingReplacesTheGameOnlyWithAFileThatReads) {
    SampleGames::setUpRichGame(Phases::combat);
    const QByteArray rich = saved();
    writeFile(pathIn(QStringLiteral("rich.brhsg")), rich);
    writeFile(pathIn(QStringLiteral("cut.brhsg")), rich.left(rich.size() / 2));
    // The German fighter in slot 1 of its carrier, its "~~" short of a byte:
    // read as it stands it would leave the carrier.
    QByteArray tilde = rich;
    const QByteArray fighter("\r2~1~8~0.41~0.4~0~0~False~~1");
    ASSERT_TRUE(tilde.contains(fighter));
    tilde.replace(fighter, QByteArray(fighter).replace("~~", "~"));
    // The units' length, before their first record, one byte less.
    const int lengthAt = int(tilde.indexOf("0~0~0~0.1~0.1~0~0~False~~3")) - 2;
    const int length = (uchar(tilde[lengthAt]) << 8 | uchar(tilde[lengthAt + 1])) - 1;
    tilde[lengthAt] = char(length >> 8);
    tilde[lengthAt + 1] = char(length & 0xFF);
    writeFile(pathIn(QStringLiteral("tilde.brhsg")), tilde);
    game().terminate(false);
    game().createUnits(QStringLiteral("0~0~0~0.1~0.1~0~0~False~~3"));
    game().myFile = pathIn(QStringLiteral("earlier.brhsg"));
    game().status = GS::inProgress;
    const Snapshot before = Snapshot::take();

    ui.fileToOpen = pathIn(QStringLiteral("cut.brhsg"));
    EXPECT_FALSE(BrimholtGlobals::loadSavedGame(false));
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].startsWith(SavedGameFormat::unreadableMessage));
    EXPECT_TRUE(ui.alerts[0].contains(QStringLiteral("\"cut.brhsg\": "))) << "the alert names the file";
    before.expectSame(Snapshot::take(), "a file cut in half");
    EXPECT_EQ(game().myFile, pathIn(QStringLiteral("earlier.brhsg")));

    ui.alerts.clear();
    ui.fileToOpen = pathIn(QStringLiteral("tilde.brhsg"));
    EXPECT_FALSE(BrimholtGlobals::loadSavedGame(false));
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].contains(QStringLiteral("\"tilde.brhsg\": Line 9 of the units: A unit record has 9 fields")))
        << ui.alerts[0].toStdString();
    before.expectSame(Snapshot::take(), "a record's \"~~\" short of a byte");

    // A changed game asks first; Cancel keeps it.
    game().changed = true;
    ui.askToSaveAnswer = DlgButton::cancel;
    ui.fileToOpen = pathIn(QStringLiteral("rich.brhsg"));
    EXPECT_FALSE(BrimholtGlobals::loadSavedGame(true));
    EXPECT_EQ(ui.openFolder, BrimholtGlobals::autoSaveFolder());

    ui.askToSaveAnswer = DlgButton::dontSave;
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_TRUE(BrimholtGlobals::loadSavedGame(false));
    EXPECT_EQ(BrimholtGlobals::game, before.game) << "the game object is kept";
    EXPECT_EQ(saved(), rich);
    EXPECT_EQ(game().myFile, pathIn(QStringLiteral("rich.brhsg")));
    EXPECT_FALSE(game().changed);
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable());
    EXPECT_GT(ui.displays, 0);
}

TEST_F(SavedGame, ADamagedFileIsToldBeforeAnyQuestionAndCostsNothing) {
    writeFile(pathIn(QStringLiteral("junk.brhsg")), QByteArray("junk"));
    game().createUnits(QStringLiteral("0~0~0~0.1~0.1~0~0~False~~3"));
    game().status = GS::inProgress;
    game().changed = true;
    const QByteArray good = saved();
    writeFile(pathIn(QStringLiteral("good.brhsg")), good);
    const Snapshot before = Snapshot::take();

    // Neither a file that cannot be read nor one that is not a game asks to save.
    ASSERT_TRUE(QDir(dataFolder.path()).mkdir(QStringLiteral("folder.brhsg")));
    for (const QString& name :
         {QStringLiteral("junk.brhsg"), QStringLiteral("missing.brhsg"), QStringLiteral("folder.brhsg")}) {
        ui.fileToOpen = pathIn(name);
        ui.alerts.clear();
        EXPECT_FALSE(BrimholtGlobals::loadSavedGame(false)) << name.toStdString();
        EXPECT_EQ(ui.saveQuestions, 0) << name.toStdString();
        ASSERT_EQ(ui.alerts.size(), 1) << name.toStdString();
        EXPECT_TRUE(ui.alerts[0].startsWith(SavedGameFormat::unreadableMessage));
        // The reason reads as a sentence of its own before the note.
        const QString explanation = ui.alerts[0].section(QStringLiteral(" | "), 1);
        EXPECT_TRUE(explanation.endsWith(QStringLiteral(".  ") + SavedGameFormat::gameUnchangedNote)) << explanation.toStdString();
        // After the file's name, the reason starts with a capital, the
        // system's own reasons too ("file to open is a directory").
        const QString reason = explanation.section(QStringLiteral("\": "), 1);
        EXPECT_TRUE(!reason.isEmpty() && reason[0].isUpper()) << explanation.toStdString();
        before.expectSame(Snapshot::take(), name.toStdString());
        EXPECT_TRUE(game().changed);
    }

    // A good file asks, and Cancel leaves the game as it was.
    ui.fileToOpen = pathIn(QStringLiteral("good.brhsg"));
    ui.askToSaveAnswer = DlgButton::cancel;
    EXPECT_FALSE(BrimholtGlobals::loadSavedGame(false));
    EXPECT_EQ(ui.saveQuestions, 1);
    before.expectSame(Snapshot::take(), "the save question cancelled");
}

TEST_F(SavedGame, ANewGameIsBuiltWholeBeforeItReplacesTheOldOne) {
    SampleGames::setUpRichGame(Phases::combat);
    game().status = GS::inProgress;
    const Snapshot before = Snapshot::take();
    BrimholtGlobals::setResourcesFolder(dataFolder.path());
    struct Case {
        const char* name;
        QByteArray startingUnits;
    } const broken[] = {
        {"no starting units file", QByteArray()},
        {"a damaged record", QByteArray("0~0~0~0.1~0.1~9~0~False")},
        {"an empty file", QByteArray("")},
    };
    for (const Case& c : broken) {
        BrimholtGlobals::resetDataFileReaders();
        QFile::remove(pathIn(QStringLiteral("StartingUnitsData")));
        if (!c.startingUnits.isNull()) writeFile(pathIn(QStringLiteral("StartingUnitsData")), c.startingUnits);
        ui.alerts.clear();
        auto fresh = std::make_shared<GameInstance>(false);
        fresh->noEconVictory = true;
        EXPECT_FALSE(BrimholtGlobals::startNewGame(fresh)) << c.name;
        ASSERT_EQ(ui.alerts.size(), 1) << c.name;
        EXPECT_TRUE(ui.alerts[0].startsWith(QStringLiteral("The new game could not be started."))) << c.name;
        before.expectSame(Snapshot::take(), c.name);
        EXPECT_EQ(game().status, GS::inProgress) << c.name;
    }

    // Readable: the old game ends and the new one, with its rules, is shown.
    BrimholtGlobals::resetDataFileReaders();
    writeFile(pathIn(QStringLiteral("StartingUnitsData")), QByteArray("1~1~1~0.2~0.1~1~0~False~~2"));
    auto fresh = std::make_shared<GameInstance>(false);
    fresh->noEconVictory = true;
    fresh->dontLimitComplexes = false;
    const int displays = ui.displays;
    EXPECT_TRUE(BrimholtGlobals::startNewGame(fresh));
    EXPECT_EQ(BrimholtGlobals::game, fresh);
    EXPECT_EQ(before.game->status, GS::terminated);
    EXPECT_TRUE(before.game->allUnits.isEmpty());
    EXPECT_TRUE(game().noEconVictory);
    EXPECT_FALSE(game().dontLimitComplexes);
    ASSERT_EQ(game().allUnits.size(), 1);
    EXPECT_EQ(game().allUnits[0]->ID, 1);
    EXPECT_EQ(zone(1)->occupants.size(), 1);
    EXPECT_EQ(game().turnCount, 1);
    EXPECT_EQ(BrimholtGlobals::turnTaker, power(Powers::soviet));
    EXPECT_FALSE(game().changed);
    EXPECT_EQ(ui.displays, displays + 1);
    for (const auto& z : BrimholtGlobals::territories)
        for (const auto& u : z->occupants) EXPECT_EQ(u, game().allUnits[0]) << "only the new game's piece stands";
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
}

TEST_F(SavedGame, LoadingWithNoGameStartsALocalOneOrNone) {
    SampleGames::setUpRichGame(Phases::purchaseUnits);
    writeFile(pathIn(QStringLiteral("rich.brhsg")), saved());
    writeFile(pathIn(QStringLiteral("junk.brhsg")), QByteArray("junk"));
    game().terminate(true);
    ASSERT_EQ(BrimholtGlobals::game, nullptr);
    ui.fileToOpen = pathIn(QStringLiteral("junk.brhsg"));
    EXPECT_FALSE(BrimholtGlobals::loadSavedGame(false));
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    ui.fileToOpen = pathIn(QStringLiteral("rich.brhsg"));
    EXPECT_TRUE(BrimholtGlobals::loadSavedGame(false));
    ASSERT_NE(BrimholtGlobals::game, nullptr);
    EXPECT_FALSE(game().networked);
    EXPECT_EQ(game().allUnits.size(), 11);
}

TEST_F(SavedGame, RevertGoesBackToTheFileAndRestartToTheStart) {
    game().createUnits(QStringLiteral("0~0~0~0.1~0.1~0~0~False~~3"));
    ui.fileToSave = pathIn(QStringLiteral("g.brhsg"));
    ASSERT_TRUE(game().save());
    const QByteArray atSave = saved();
    game().status = GS::inProgress;
    game().allUnits[0]->movesUsed = 1;
    game().changed = true;

    ui.confirmAnswer = false;
    EXPECT_FALSE(game().revert(QByteArray()));
    EXPECT_NE(saved(), atSave);
    ui.confirmAnswer = true;
    EXPECT_TRUE(game().revert(QByteArray()));
    EXPECT_EQ(saved(), atSave);

    // A damaged file on disk: told, and the game goes on.
    writeFile(pathIn(QStringLiteral("g.brhsg")), atSave.left(10));
    game().allUnits[0]->movesUsed = 1;
    const Snapshot before = Snapshot::take();
    EXPECT_FALSE(game().revert(QByteArray()));
    before.expectSame(Snapshot::take(), "revert to a damaged file");

    // Restart needs readable starting units, or the game stays.
    BrimholtGlobals::setResourcesFolder(dataFolder.path());
    BrimholtGlobals::resetDataFileReaders();
    writeFile(pathIn(QStringLiteral("StartingUnitsData")), QByteArray("0~0~0~0.1~0.1~9~0~False"));
    EXPECT_FALSE(game().restart());
    before.expectSame(Snapshot::take(), "restart with unreadable starting units");
    BrimholtGlobals::resetDataFileReaders();
    writeFile(pathIn(QStringLiteral("StartingUnitsData")), QByteArray("1~1~1~0.2~0.1~1~0~False~~2"));
    EXPECT_TRUE(game().restart());
    EXPECT_TRUE(game().myFile.isEmpty());
    ASSERT_EQ(game().allUnits.size(), 1);
    EXPECT_EQ(game().allUnits[0]->type, UnitTypes::tank);
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
}

TEST_F(SavedGame, LeavingAsksToSaveOnlyAChangedGameInProgress) {
    struct Case {
        int status;
        bool changed;
        int answer;
        bool left;
    } const cases[] = {
        {GS::inProgress, true, DlgButton::cancel, false},
        {GS::inProgress, true, DlgButton::dontSave, true},
        {GS::inProgress, false, DlgButton::cancel, true},
        {GS::gameOver, true, DlgButton::cancel, true},
    };
    for (const Case& c : cases) {
        if (!BrimholtGlobals::game) BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        game().status = c.status;
        game().changed = c.changed;
        ui.askToSaveAnswer = c.answer;
        EXPECT_EQ(game().quitGame(false, QString()), c.left) << c.status << c.changed << c.answer;
        EXPECT_EQ(BrimholtGlobals::game == nullptr, c.left);
    }
    // Another player's notice of two lines is shown as it stands.
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    game().quitGame(false, QStringLiteral("Gone\rThe host left."));
    EXPECT_EQ(ui.alerts.last(), QStringLiteral("Gone | The host left."));
}

TEST(ShippedGame, TheNewGameReadsBackToTheSameBytes) {
    QTemporaryDir folder;
    BrimholtGlobals::setApplicationDataFolder(folder.path());
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    BrimholtGlobals::resetDataFileReaders();
    if (BrimholtGlobals::MapData().isEmpty()) GTEST_SKIP() << "no shipped map data";
    BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    const QByteArray file = BrimholtGlobals::game->savedGameBytes();
    const qsizetype units = BrimholtGlobals::game->allUnits.size();
    NiceMemoryBlock block(file);
    BrimholtGlobals::game->restore(block, false);
    EXPECT_EQ(BrimholtGlobals::game->savedGameBytes(), file);
    EXPECT_EQ(BrimholtGlobals::game->allUnits.size(), units);
    BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
    BrimholtGlobals::setApplicationDataFolder(QString());
}

TEST_F(SavedGame, ASetAsideWorldComesBackExactlyWhateverEndsTheBuild) {
    SampleGames::setUpRichGame(Phases::nonCombatMovement);
    const Snapshot before = Snapshot::take();
    try {
        WorldSwap swap(std::make_shared<GameInstance>(false));
        BrimholtGlobals::game->createUnits(QStringLiteral("0~3~9~0.1~0.1~0~0~False~~2"));
        power(3)->cashOnHand = 99;
        zone(9)->owner = Powers::usa;
        throw std::runtime_error("stopped half way");
    } catch (const std::runtime_error&) {
    }
    before.expectSame(Snapshot::take(), "an exception inside the swap");
    EXPECT_EQ(zone(9)->occupants.size(), 0);
}

namespace {
// A network game whose messages are recorded with the iteration they carry.
struct RecordingNetGame : GameInstance {
    RecordingNetGame() : GameInstance(true) {}
    QVector<std::pair<int, int>> sent; // kind, iteration when sent
    bool isHosting() const override { return true; }
    bool sendToAllPlayers(int kind, const QByteArray&) override {
        sent.append({kind, iteration});
        return true;
    }
};
} // namespace

TEST_F(SavedGame, AnUndoReachesTheOtherPlayersBeforeTheIterationCounts) {
    auto net = std::make_shared<RecordingNetGame>();
    BrimholtGlobals::game = net;
    net->turnCount = 1;
    game().createUnits(QStringLiteral("1~1~1~0.2~0.1~1~0~False~~2"));
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    const int iteration = game().iteration;
    ASSERT_TRUE(BrimholtGlobals::undoLastAction()) << ui.alerts.join(u'\n').toStdString();
    ASSERT_EQ(net->sent.size(), 1);
    EXPECT_EQ(net->sent[0], std::make_pair(int(GM::undo), iteration));
    EXPECT_EQ(game().iteration, iteration + 1);
    EXPECT_TRUE(game().networked) << "the game object and its players stay";
}

TEST_F(SavedGame, PiecesAreSavedInTheOrderTheyWereMadeWhateverTheDrawingOrder) {
    // A copy's drawing order (the selected piece on top) is its own; the
    // saved game of every copy must be the same.
    place({"0~0~0~0.1~0.1~0~0~False~~3", "1~0~0~0.2~0.1~0~0~False~~1", "7~1~8~0.4~0.4~0~0~False",
           "2~1~8~0.4~0.4~0~0~False~~0"});
    const QByteArray first = saved();
    game().allUnits.move(0, game().allUnits.size() - 1);
    game().allUnits.move(1, 0);
    EXPECT_EQ(saved(), first);
}

namespace {
// A copy of a network game that another player hosts.
struct JoinedGame : GameInstance {
    JoinedGame() : GameInstance(true) {}
    bool isHosting() const override { return false; }
};
} // namespace

TEST_F(SavedGame, ACopyFollowsItsHostsRevertAndRestartOrCannotGoOn) {
    game().createUnits(QStringLiteral("0~0~0~0.1~0.1~0~0~False~~3"));
    const QByteArray hosts = saved();
    auto copy = std::make_shared<JoinedGame>();
    BrimholtGlobals::game = copy;
    copy->createUnits(QStringLiteral("1~1~1~0.2~0.1~1~0~False~~2"));
    // The event queue marks the game interrupted as it takes the message in.
    copy->status = GS::interrupted;
    const struct {
        int kind;
        bool taken;
    } kinds[] = {{GM::revert, true}, {GM::restart, true}, {GM::phaseButton, false}, {GM::pieceMove, false}};
    for (const auto& k : kinds) EXPECT_EQ(copy->takesGameMessage(k.kind), k.taken) << k.kind;
    copy->status = GS::notStarted;
    EXPECT_FALSE(copy->takesGameMessage(GM::revert)) << "a game still being set up";

    // Bytes it cannot read change nothing and say why: the game cannot go on.
    copy->status = GS::interrupted;
    const Snapshot before = Snapshot::take();
    EXPECT_THROW(copy->revert(hosts.left(10)), ReadError);
    before.expectSame(Snapshot::take(), "a damaged revert");
    EXPECT_TRUE(copy->revert(hosts));
    EXPECT_EQ(saved(), hosts);

    BrimholtGlobals::setResourcesFolder(dataFolder.path());
    BrimholtGlobals::resetDataFileReaders();
    writeFile(pathIn(QStringLiteral("StartingUnitsData")), QByteArray("0~0~0~0.1~0.1~9~0~False"));
    EXPECT_THROW(copy->restart(), ReadError);
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
}
