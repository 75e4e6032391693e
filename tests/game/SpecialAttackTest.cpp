// Special attacks run through their stages with no window: anti-aircraft fire
// at a passing plane, raids and rockets; their texts, the I.P.C.s they take,
// the bodies that carry their dice, and one attack at a time.
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "game/SpecialAttack.h"
#include "game/SpecialAttacks.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/PiecesFixture.h"
#include "pieces/Tank.h"
#include "support/TestSupport.h"
#include "world/MapZone.h"

#include <QTemporaryDir>

using namespace WorldFixture;
using namespace PiecesFixture;
using Wait = SpecialAttackWait;

namespace {

// Faces by their pips: a gun hits on a 1.
constexpr int onePip = 0, threePips = 8, fourPips = 14, fivePips = 16, sixPips = 20;

// A game whose network answers are set by the test.
struct ScriptedGame : GameInstance {
    // The false argument is the same one the shipped-world fixture passes to GameInstance.
    ScriptedGame() : GameInstance(false) {}
    // The answer given for every power; tests set it to false to act as a copy that only watches
    // the move.
    bool local = true;
    // The answer to makesAutoSaves; false acts as a network guest that must not write automatic
    // saves.
    bool saves = true;
    // Counts calls to autoSave instead of writing any file, so a test can check that exactly one
    // save came before OK.
    int autoSaves = 0;
    bool locallyControlled(int) const override { return local; }
    bool makesAutoSaves() const override { return saves; }
    void autoSave() override { ++autoSaves; }
};

// Keeps every attack shown, as the dialog does, so the test drives its stages.
struct DialogUi : RecordingUi {
    QVector<std::shared_ptr<SpecialAttack>> shown;
    int closes = 0;
    // Returning true tells the caller the dialog is open, so the attack stops at its first stage
    // and waits for the test to drive it through stages().
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>& attack) override {
        shown.append(attack);
        return true;
    }
    // Counts requests to close the dialog; a game that ends must close it once.
    void closeSpecialAttack() override { ++closes; }
};

class SpecialAttacksRun : public Pieces {
protected:
    // Each test starts on turn 1 in Combat Movement, with an empty undo queue whose snapshots go
    // to a temporary folder.
    void SetUp() override {
        Pieces::SetUp();
        auto g = std::make_shared<ScriptedGame>();
        g->turnCount = 1;
        g->turnPhase = Phases::combatMovement;
        BrimholtGlobals::game = g;
        // A raw pointer is kept so tests can change local and saves, while BrimholtGlobals::game
        // keeps the game alive.
        scripted = g.get();
        BrimholtGlobals::setApplicationDataFolder(dataFolder.path());
        BrimholtGlobals::clearUndoQueue();
        // The dialog is registered as the UI, so every attack begun from here on is recorded in
        // dialog.shown.
        BrimholtGlobals::registerUi(&dialog);
        // Germany (1) has a complex and an anti-aircraft gun in Poland (11).
        zone(1)->complex = std::make_shared<IndustrialComplex>(0, 0);
        germanGun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 11);
    }
    void TearDown() override {
        // The undo queue is cleared while the temporary folder is still set, so its files are
        // removed from that folder and not from a real one.
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::setApplicationDataFolder(QString());
        Pieces::TearDown();
    }

    // A Soviet fighter from Karelia (5) over Poland, held by the gun's shot
    // with its die preset.
    std::shared_ptr<Fighter> fighterUnderFire(QVector<int> dice) {
        // The fighter's preset dice are used in order: the gun's shot takes the first one, and any
        // that are left stay in potShotResult.
        auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 5);
        fighter->potShotResult = dice;
        fighter->path = {zone(5), zone(11)};
        // The move runs along the path from Karelia towards Poland's first base point, and the gun
        // fires as the plane passes.
        fighter->startMove(zone(11)->basePoint[0], nullptr);
        // Ticks until the plane asks for the shot (shown, or waiting its turn).
        const qsizetype shown = dialog.shown.size();
        const int waiting = SpecialAttack::waitingCount();
        // The loop stops when the attack is shown, when it joins the waiting queue, or when the
        // move ends; the guard of 10000 ticks keeps the loop finite if none of these happens.
        for (int guard = 0; guard < 10000 && dialog.shown.size() == shown && SpecialAttack::waitingCount() == waiting &&
                            fighter->animationManager;
             ++guard)
            fighter->animationManager->Event_Action();
        return fighter;
    }
    // Runs the shown attack's stages until it waits for OK or is over.
    static QVector<Wait> stages(SpecialAttack& attack) {
        // The list begins with the stage the attack is already waiting at, so callers compare the
        // full list of stages, including that first one.
        QVector<Wait> waits{attack.waitingFor};
        while (waits.last() != Wait::okButton && waits.last() != Wait::nothing) waits.append(attack.next());
        return waits;
    }
    std::shared_ptr<SpecialAttack> raidWith(QVector<int> faces) {
        // The bomber is placed in Germany (1), the zone given a complex in SetUp, so the raid has
        // a target.
        auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
        const SpecialAttacks::Raid raid{bomber, faces};
        // The raid is committed to the game first, and only then turned into a shown attack; no
        // cash changes until the dice are rolled.
        SpecialAttacks::commit(raid, game());
        return SpecialAttack::raid(raid);
    }
    std::shared_ptr<SpecialAttack> rocketWith(int face) {
        // Each call adds the rockets advance again, so tests that call this more than once clear
        // the Soviet advances and the rocket flag between cases.
        power(Powers::soviet)->advances.append(Weaps::rockets);
        auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5);
        // A Soviet gun in Karelia (5) fires one die at Germany (1).
        const SpecialAttacks::RocketAttack attack{gun, zone(1), {face}};
        SpecialAttacks::commit(attack, game());
        return SpecialAttack::rocket(attack);
    }

    DialogUi dialog;
    ScriptedGame* scripted = nullptr;
    std::shared_ptr<AntiAircraft> germanGun;
    // A temporary folder for the application data, deleted along with the fixture.
    QTemporaryDir dataFolder;
};

TEST_F(SpecialAttacksRun, AntiAircraftFireShowsTheDieThenSparesOrDowns) {
    struct Case {
        const char* what;
        int face;
        bool local;
        QVector<Wait> waits;
        const char* ending;
    };
    // OK is shown only on a hit seen by the mover's own copy; a watcher's copy, or a miss, pauses
    // and then ends without waiting for OK.
    const Case cases[] = {
        {"a hit, seen by the mover", onePip, true, {Wait::pause, Wait::rollKeepingBlocker, Wait::okButton}, "and hits!"},
        {"a hit, seen by a watcher", onePip, false,
         {Wait::pause, Wait::rollKeepingBlocker, Wait::pause, Wait::nothing}, "and hits!"},
        {"a miss", fivePips, true, {Wait::pause, Wait::rollKeepingBlocker, Wait::pause, Wait::nothing}, "but misses!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.shown.clear();
        dialog.cleanups = 0;
        scripted->local = c.local;
        // A snapshot is made first, so the check that firing empties the undo queue can fail.
        ASSERT_TRUE(BrimholtGlobals::makeUndoable());
        const auto fighter = fighterUnderFire({c.face, sixPips});
        ASSERT_EQ(dialog.shown.size(), 1);
        SpecialAttack& shot = *dialog.shown.first();
        EXPECT_EQ(shot.purpose, SpecialAttackKind::aaFire);
        EXPECT_FALSE(BrimholtGlobals::lastActionUndoable()) << "every shot empties the undo queue";
        ASSERT_EQ(shot.dice.size(), 1);
        // (154, 29) is the centre position; a single die is always shown there.
        EXPECT_EQ(shot.dice[0]->p, QPointF(154, 29));
        EXPECT_EQ(shot.dice[0]->restingIndex, c.face);
        EXPECT_EQ(fighter->zone.lock(), zone(5)) << "held before it enters the gun's zone";

        EXPECT_EQ(stages(shot), c.waits);
        EXPECT_EQ(shot.headline, QStringLiteral("The anti-aircraft gun in Poland fires on a Russian plane as it "
                                                "flies over the territory...") + QString::fromLatin1(c.ending));
        const bool hit = c.face == onePip;
        // A hit removes the fighter from the game; after a miss the fighter survives, and the
        // first die has been used up.
        EXPECT_EQ(game().allUnits.contains(fighter), !hit);
        EXPECT_EQ(shot.okShown, hit && c.local);
        if (!hit) {
            EXPECT_EQ(fighter->potShotResult, QVector<int>{sixPips}) << "the die used up";
            EXPECT_TRUE(fighter->survivedPotshot);
        }
        EXPECT_EQ(dialog.cleanups, 0) << "the move waits for the dialog to close";

        // finish() closes the attack, and drive() then lets the move that was held complete, which
        // fires the move's cleanup once.
        shot.finish();
        drive();
        EXPECT_EQ(dialog.cleanups, 1) << "the move ended";
        EXPECT_FALSE(Unit::moveUnderWay());
        EXPECT_EQ(SpecialAttack::running(), nullptr);
        if (!hit) {
            EXPECT_EQ(fighter->zone.lock(), zone(11)) << "it flew on into the zone";
        }
    }
}

// "an" comes before a power name that starts with a vowel, and "a" before any other; zone names
// are copied as they are, dots included.
TEST_F(SpecialAttacksRun, HeadlinesNameTheZonesAndThePowerWithItsArticle) {
    EXPECT_EQ(SpecialAttack::aaHeadline(QStringLiteral("Japan"), QStringLiteral("American")),
              QStringLiteral("The anti-aircraft gun in Japan fires on an American plane as it flies over the "
                             "territory..."));
    EXPECT_EQ(SpecialAttack::aaHeadline(QStringLiteral("Karelia S.S.R."), QStringLiteral("German")),
              QStringLiteral("The anti-aircraft gun in Karelia S.S.R. fires on a German plane as it flies over the "
                             "territory..."));
    EXPECT_EQ(raidWith({threePips})->headline, QStringLiteral("Strategic bombing raid in Germany:"));
    // A rocket headline names the target zone, then the launching zone on a new line.
    EXPECT_EQ(rocketWith(threePips)->headline, QStringLiteral("Rocket attack launched at Germany\nfrom Karelia S.S.R.:"));
}

TEST_F(SpecialAttacksRun, RaidsAndRocketsRollTheirDiceAndWaitForOK) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<SpecialAttack>()> make;
        QVector<QPointF> places;
        int total;
    };
    const Case cases[] = {
        {"a raid", [&] { return raidWith({fourPips}); }, {{154, 29}}, 4},
        {"a raid with heavy bombers",
         [&] {
             power(Powers::soviet)->advances.append(Weaps::heavyBombers);
             // With heavy bombers a raid rolls three dice, placed centre, left, then right; 4 + 1
             // + 6 gives a total of 11.
             return raidWith({fourPips, onePip, sixPips});
         },
         {{154, 29}, {102, 29}, {206, 29}},
         11},
        {"a rocket", [&] { return rocketWith(threePips); }, {{154, 29}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Germany's cash is set back to 30 in each case, so the loss checked below is that case's
        // total only.
        power(Powers::germany)->cashOnHand = 30;
        scripted->autoSaves = 0;
        const auto attack = c.make();
        SpecialAttack::begin(attack);
        ASSERT_EQ(dialog.shown.last(), attack);
        QVector<QPointF> places;
        for (const auto& die : attack->dice) places.append(die->p);
        EXPECT_EQ(places, c.places) << "centre, left, right";
        EXPECT_EQ(power(Powers::germany)->cashOnHand, 30) << "nothing is taken before the dice are shown";

        // A raid or rocket always pauses, rolls, then waits for OK; the victim's cash is taken at
        // the roll, and the automatic save is made before OK.
        EXPECT_EQ(stages(*attack), (QVector<Wait>{Wait::pause, Wait::roll, Wait::okButton}));
        EXPECT_EQ(attack->total, c.total);
        EXPECT_EQ(power(Powers::germany)->cashOnHand, 30 - c.total);
        EXPECT_TRUE(attack->okShown);
        EXPECT_EQ(scripted->autoSaves, 1) << "saved before OK";
        EXPECT_EQ(SpecialAttack::running(), attack);
        attack->finish();
        EXPECT_EQ(SpecialAttack::running(), nullptr);
        // Clearing the advances and the rocket flag lets the next case commit its own attack from
        // a clean state.
        power(Powers::soviet)->advances.clear();
        power(Powers::soviet)->launchedRocketAttack = false;
    }
}

TEST_F(SpecialAttacksRun, TheVictimPaysAtMostItsCashAndIsToldSo) {
    struct Case {
        SpecialAttackKind kind;
        int cash;
        int face;
        const char* line;
        int after;
    };
    // The loss is the lower of the total and the victim's cash; for example, 6 I.P.C.s against
    // five pips loses 5 and keeps 1, while 5 against five pips loses all 5.
    const Case cases[] = {
        {SpecialAttackKind::bombingRaid, 5, fivePips, "Germany, having only 5 I.P.C.s, surrenders them all!", 0},
        {SpecialAttackKind::bombingRaid, 1, threePips, "Germany, having only 1 I.P.C., surrenders it!", 0},
        {SpecialAttackKind::bombingRaid, 6, fivePips, "Germany surrenders 5 I.P.C.s!", 1},
        {SpecialAttackKind::rocketAttack, 9, onePip, "Germany surrenders 1 I.P.C.!", 8},
        {SpecialAttackKind::bombingRaid, 0, fourPips, "(Raid has no effect, as Germany has no I.P.C.s to surrender!)", 0},
        {SpecialAttackKind::rocketAttack, 0, fourPips,
         "(Rocket attack has no effect, as Germany has no I.P.C.s to surrender!)", 0},
    };
    // The fixture's headless UI replaces the dialog for this scope, so begin() runs each attack to
    // its end at once.
    const UsingUi headless(ui); // no dialog: each attack runs through at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        power(Powers::germany)->cashOnHand = c.cash;
        const int sovietCash = power(Powers::soviet)->cashOnHand;
        const auto attack = c.kind == SpecialAttackKind::rocketAttack ? rocketWith(c.face) : raidWith({c.face});
        SpecialAttack::begin(attack);
        EXPECT_TRUE(attack->finished());
        EXPECT_EQ(attack->resultLine, QString::fromUtf8(c.line));
        EXPECT_EQ(power(Powers::germany)->cashOnHand, c.after);
        EXPECT_EQ(attack->loss, c.cash - c.after);
        EXPECT_EQ(power(Powers::soviet)->cashOnHand, sovietCash) << "the attacker gains nothing";
        power(Powers::soviet)->advances.clear();
        power(Powers::soviet)->launchedRocketAttack = false;
    }
}

TEST_F(SpecialAttacksRun, OnlyACopyThatMakesAutomaticSavesSavesARaid) {
    // Even without a save, the guest still shows OK, so every copy waits for the same
    // acknowledgement.
    scripted->saves = false; // a network game's guest
    const auto attack = raidWith({onePip});
    SpecialAttack::begin(attack);
    stages(*attack);
    EXPECT_EQ(scripted->autoSaves, 0);
    EXPECT_TRUE(attack->okShown) << "every copy acknowledges";
    attack->finish();
}

TEST_F(SpecialAttacksRun, ASecondAttackWaitsUntilTheFirstHasFinished) {
    power(Powers::germany)->cashOnHand = 20;
    const auto raid = raidWith({sixPips});
    const auto rocket = rocketWith(sixPips);
    SpecialAttack::begin(raid);
    // A second begin() while one attack is running only adds to the queue: the rocket is not shown
    // and none of its stages run.
    SpecialAttack::begin(rocket);
    EXPECT_EQ(dialog.shown, (QVector<std::shared_ptr<SpecialAttack>>{raid}));
    EXPECT_EQ(SpecialAttack::waitingCount(), 1);
    stages(*raid);
    // The raid on six pips takes 6 of Germany's 20 I.P.C.s, leaving 14; the rocket later takes 6
    // more, leaving 8.
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 14);
    EXPECT_EQ(rocket->actionStatus, SpecialAttackStage::setUp) << "nothing of the second has run";
    // Finishing the running attack starts the next one in the queue and shows it.
    raid->finish();
    EXPECT_EQ(dialog.shown.last(), rocket);
    EXPECT_EQ(SpecialAttack::running(), rocket);
    stages(*rocket);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 8);
    rocket->finish();
    EXPECT_EQ(SpecialAttack::running(), nullptr);

    // A plane reaching a gun while a raid is shown waits in the air for it.
    const auto third = raidWith({onePip});
    SpecialAttack::begin(third);
    dialog.shown.clear();
    // fighterUnderFire returns here because the waiting count rose, not because anything was
    // shown, so the plane is still over Karelia.
    const auto fighter = fighterUnderFire({sixPips});
    EXPECT_TRUE(dialog.shown.isEmpty());
    EXPECT_EQ(SpecialAttack::waitingCount(), 1);
    EXPECT_EQ(fighter->zone.lock(), zone(5));
    stages(*third);
    third->finish();
    ASSERT_EQ(dialog.shown.size(), 1);
    // The shot is run to its end instead of stepping through stages, as when its dialog is closed
    // before the roll.
    dialog.shown.first()->runToEnd();
    drive();
    EXPECT_EQ(fighter->zone.lock(), zone(11));
}

TEST_F(SpecialAttacksRun, APlaneUnderFireIsNeverLeftInTheAir) {
    // The dialog went away before the roll (closed from outside): the attack
    // runs to its end, and the plane flies on or is gone.
    for (int face : {onePip, fivePips}) {
        SCOPED_TRACE(face);
        dialog.shown.clear();
        dialog.cleanups = 0;
        const auto fighter = fighterUnderFire({face});
        ASSERT_EQ(dialog.shown.size(), 1);
        // runToEnd() stands for a dialog closed from outside before the roll; the shot still
        // resolves, and the move's cleanup still runs once.
        dialog.shown.first()->runToEnd();
        drive();
        EXPECT_EQ(dialog.cleanups, 1);
        EXPECT_FALSE(Unit::moveUnderWay());
        EXPECT_EQ(game().allUnits.contains(fighter), face != onePip);
    }
    // A move received short of its dice: the gun has no die for the plane,
    // which is not hit.
    dialog.shown.clear();
    // With no preset dice, the shot's die shows a 6, and the plane is not hit.
    const auto spared = fighterUnderFire({});
    ASSERT_EQ(dialog.shown.size(), 1);
    EXPECT_EQ(dialog.shown.first()->dice[0]->value, 6);
    dialog.shown.first()->runToEnd();
    drive();
    EXPECT_EQ(spared->zone.lock(), zone(11));
}

TEST_F(SpecialAttacksRun, ADialogThatFailsToOpenHoldsNothingUp) {
    // A UI whose dialog throws when asked to open.
    struct FailingUi : DialogUi {
        bool showSpecialAttack(const std::shared_ptr<SpecialAttack>&) override {
            throw BrimholtError("no dialog");
        }
    } failing;
    const UsingUi usingFailing(failing);
    power(Powers::germany)->cashOnHand = 10;
    EXPECT_THROW(SpecialAttack::begin(raidWith({sixPips})), BrimholtError);
    // The throw comes after the raid is already under way: six pips take 6 of Germany's 10
    // I.P.C.s, and nothing is left running.
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 4) << "the raid was still made";
    EXPECT_EQ(SpecialAttack::running(), nullptr);
    // A failed shot also throws out through the animation tick, and it leaves nothing running that
    // would hold up the next attack.
    EXPECT_THROW(fighterUnderFire({fivePips}), BrimholtError);
    EXPECT_EQ(SpecialAttack::running(), nullptr) << "the next attack is not kept waiting";
}

TEST_F(SpecialAttacksRun, AGameThatEndsDropsItsAttacksUnpaid) {
    power(Powers::germany)->cashOnHand = 20;
    const auto raid = raidWith({sixPips});
    SpecialAttack::begin(raid);
    SpecialAttack::begin(rocketWith(sixPips));
    // Ending the game closes the dialog, empties both the running slot and the queue, and marks
    // the shown raid as abandoned.
    game().terminate(false);
    EXPECT_EQ(dialog.closes, 1);
    EXPECT_EQ(SpecialAttack::running(), nullptr);
    EXPECT_EQ(SpecialAttack::waitingCount(), 0);
    EXPECT_TRUE(raid->abandoned());
    // A dialog that closes late calls runToEnd on an abandoned attack; no result line is written.
    raid->runToEnd(); // the dialog closing late changes nothing
    EXPECT_TRUE(raid->resultLine.isEmpty());
}

TEST_F(SpecialAttacksRun, BodiesCarryTheUnitTheFacesCentreFirstAndTheZone) {
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    bomber->ID = 57;
    // A raid is encoded as the bomber's ID, a comma, then its faces joined by '~'.
    EXPECT_EQ((SpecialAttacks::Raid{bomber, {14, 3, 22}}.encode()), QByteArray("57,14~3~22"));
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5);
    gun->ID = 12;
    MapZone far(landBlock(45, Powers::germany, "far+away", 2, ""));
    // The no-op deleter stops the shared pointer from deleting a zone that lives on the stack.
    const auto target = std::shared_ptr<MapZone>(&far, [](MapZone*) {});
    // A rocket is encoded as the gun's ID, its one face, then the target zone's ID, all separated
    // by commas.
    EXPECT_EQ((SpecialAttacks::RocketAttack{gun, target, {9}}.encode()), QByteArray("12,9,45"));

    // Decoded, the faces keep their order and set the dice they are shown on.
    power(Powers::soviet)->advances.append(Weaps::heavyBombers);
    const auto raid = SpecialAttacks::Raid::decode("57,14~3~22", game());
    const auto shown = SpecialAttack::raid(raid);
    ASSERT_EQ(shown->dice.size(), 3);
    EXPECT_EQ(shown->dice[0]->restingIndex, 14);
    EXPECT_EQ(shown->dice[1]->restingIndex, 3);
    EXPECT_EQ(shown->dice[2]->restingIndex, 22);
}

TEST_F(SpecialAttacksRun, DamagedOrForbiddenAttacksAreRefusedWhole) {
    power(Powers::soviet)->advances.append(Weaps::rockets);
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5);
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 1);
    const QByteArray b = QByteArray::number(bomber->ID), g = QByteArray::number(gun->ID);
    // A raid needs a known Soviet bomber and one whole face per allowed die, each face within the
    // results: 24 is refused as beyond the results and 60 as a tumbling face.
    const std::pair<const char*, QByteArray> raids[] = {
        {"empty", ""},
        {"no faces", b + ","},
        {"an empty face", b + ",3~"},
        {"a negative face", b + ",-1"},
        {"a face beyond the results", b + ",24"},
        {"a tumbling face", b + ",60"},
        {"a fraction", b + ",2.5"},
        {"the German gun", QByteArray::number(germanGun->ID) + ",3"},
        {"a tank", QByteArray::number(tank->ID) + ",3"},
        {"a unit nobody has", "9999,3"},
        {"too many dice", b + ",1~2"},
    };
    // A rocket needs a known Soviet gun, exactly three fields, a face within the results, and a
    // target zone number that names an enemy zone with a complex.
    const std::pair<const char*, QByteArray> rockets[] = {
        {"empty", ""},
        {"no zone", g + ",3,"},
        {"a zone with no number", g + ",3,x"},
        {"a negative zone", g + ",3,-1"},
        {"a bomber", b + ",3,1"},
        {"the enemy's gun", QByteArray::number(germanGun->ID) + ",3,0"},
        {"an own complex", g + ",3,0"},
        {"an enemy zone with no complex", g + ",3,11"},
        {"a face beyond the results", g + ",24,1"},
        {"four fields", g + ",3,1,1"},
    };
    power(Powers::germany)->cashOnHand = 12;
    for (const auto& [what, body] : raids)
        EXPECT_THROW(SpecialAttacks::Raid::decode(body, game()), ReadError) << what;
    for (const auto& [what, body] : rockets)
        EXPECT_THROW(SpecialAttacks::RocketAttack::decode(body, game()), ReadError) << what;
    // A refused body leaves no mark: the bomber has not bombed, no rocket is counted, Germany
    // keeps its 12 I.P.C.s, and nothing is running.
    EXPECT_FALSE(bomber->bombedAComplex);
    EXPECT_FALSE(power(Powers::soviet)->launchedRocketAttack);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 12);
    EXPECT_EQ(SpecialAttack::running(), nullptr);

    // Well formed, they are read.
    EXPECT_NO_THROW(SpecialAttacks::Raid::decode(b + ",3", game()));
    EXPECT_NO_THROW(SpecialAttacks::RocketAttack::decode(g + ",3,1", game()));
}

} // namespace
