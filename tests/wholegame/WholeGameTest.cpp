// Whole games of the shipped world played by the random player: all five
// powers through every kind of action, the invariants checked and the game
// saved, read back and saved again after every turn.
//
// The table of seeds runs with every build, each seed once as a game on one
// machine and once as a network game replayed on a second copy, and two long
// games with many carriers at sea play 100 rounds. For a longer
// run before a release set BRIMHOLT_LONG_GAMES to "SEEDS[,ROUNDS[,FIRST]]"
// (say "200,15"): the seeds from FIRST (1001) on, even ones as network games.
// A failure names the seed, the round, the power and the last actions;
// "1,ROUNDS,SEED" plays that game again. The long run also prints the largest
// message of each kind the games sent, and the largest saved game (what a
// launch, a revert or an undo sends): the figures of docs/PROTOCOL.md, "What
// the game sends". It prints the slowest phase press and the slowest
// fighter's landing in Non-Combat Movement too, and fails when a press took
// longer than a player may wait: the bound counts the processor time of the
// game's thread, so a machine busy with other work does not fail it.
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "core/PictureResources.h"
#include "core/StandardGlobals.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"
#include "wire/GamesServerFrame.h"
#include "support/TestSupport.h"
#include "wholegame/GameInvariants.h"
#include "wholegame/RandomPlayer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Every message a game sends, and every game it saves, stays this far under
// the largest saved game the program reads and the longest relay the games
// server takes: those limits are set wide of what play sends
// (docs/PROTOCOL.md), and a game that outgrew them would be cut off in the
// middle.
constexpr qsizetype farUnderAnyLimit = std::min<qint64>(GameFiles::largestSavedGame, Wire::longestRelay) / 8;

// The longest a press of a phase button may take, in milliseconds.
constexpr double slowestPressAllowedMs = 100;

class WholeGame : public ::testing::Test {
protected:
    // Every action the games took, by kind.
    QMap<QString, int> seen;
    // What the games played and the largest saved game they made.
    int games = 0;
    int turnsPlayed = 0;
    qsizetype largestSave = 0;
    Slowest slowestPress, slowestNonCombat, slowestLanding;

    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        if (BrimholtGlobals::MapData().isEmpty() || BrimholtGlobals::StartingUnitsData().isEmpty())
            GTEST_SKIP() << "the shipped map data and starting units are not in resources/";
        // The pictures too: a piece's size keeps it on the map.
        ASSERT_TRUE(BrimholtGlobals::initializeAppGlobals());
    }
    void TearDown() override {
        Unit::abandonMoves();
        BrimholtGlobals::registerUi(nullptr);
        NetworkingGlobals::user.reset();
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
        BrimholtGlobals::map = QImage();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }

    // Plays a game from the seed for the rounds or to a victory; a broken
    // rule fails the test with where it happened. With twin the game is a
    // network game whose every message is kept: after each turn a second
    // copy, put back to where the turn began, applies the turn from those
    // message bodies alone and must save the very same bytes.
    void play(uint64_t seed, int rounds, bool twin = false) {
        PlayLog log;
        log.seed = seed;
        StandardGlobals::rand->seed(seed);
        // Pieces stand on the picture of the map at the smallest scale.
        BrimholtGlobals::map = TwentyPercentMap().convertToFormat(QImage::Format_RGB32);
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::game = std::make_shared<GameInstance>(twin);
        GameInstance& g = *BrimholtGlobals::game;
        if (twin) {
            // This machine plays all five powers; the other copy only watches.
            host->countries = {0, 1, 2, 3, 4};
            host->isHosting = true;
            g.players = {host, watcher};
            NetworkingGlobals::user = host;
            BrimholtGlobals::registerUi(&tap);
        }
        g.initialize();
        g.status = GS::inProgress; // as the window sets it once the game is shown
        RandomPlayer::fitPiecesToMap();
        RandomPlayer player(log);
        int turns = 0;
        try {
            QByteArray turnStart = g.savedGameBytes();
            while (g.status == GS::inProgress && g.turnCount <= rounds) {
                const int power = g.whoseTurn;
                tap.sent.clear();
                player.playTurn();
                ++turns;
                GameInvariants::check(power);
                if (g.status != GS::inProgress) break;
                const QByteArray played = GameInvariants::saveRestoreSave();
                if (twin) replayTurn(turnStart, played, log);
                g.status = GS::inProgress; // as the window sets it once the restored game is shown
                RandomPlayer::fitPiecesToMap();
                turnStart = played;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << log.describe();
            return;
        }
        EXPECT_GE(turns, Powers::playable) << "seed " << seed;
        for (auto it = log.kinds.cbegin(); it != log.kinds.cend(); ++it) seen[it.key()] += it.value();
        ++games;
        turnsPlayed += turns;
        largestSave = std::max(largestSave, log.largestSave);
        slowestPress.note(log.slowestPress);
        slowestNonCombat.note(log.slowestNonCombat);
        slowestLanding.note(log.slowestLanding);
        EXPECT_LE(log.largestSave, farUnderAnyLimit) << "a saved game of seed " << seed;
        for (auto it = tap.largest.cbegin(); it != tap.largest.cend(); ++it)
            EXPECT_LE(it.value(), farUnderAnyLimit) << messageKind(it.key())->name << " (seeds up to " << seed << ")";
    }

    // The other copy's turn: the game as it stood when the turn began, the
    // messages of the turn applied in order, the saved bytes compared; then
    // the acting copy goes on from its own bytes.
    void replayTurn(const QByteArray& turnStart, const QByteArray& played, PlayLog& log) {
        GameInstance& g = *BrimholtGlobals::game;
        const QVector<std::pair<int, QByteArray>> messages = tap.sent;
        const QStringList actingUnits = unitRecords();
        NetworkingGlobals::user = watcher;
        // The replay draws on a generator of its own (its dice show random
        // faces while they tumble), so the acting copy's game stays the
        // seed's. Its results come from the messages: a copy that rolled
        // for itself would differ in the bytes.
        auto acting = std::exchange(StandardGlobals::rand, std::make_unique<StandardRandom>(replaySeed));
        QByteArray replayed;
        QStringList replayUnits;
        QString fault;
        try {
            NiceMemoryBlock start(turnStart);
            g.restore(start, false);
            g.status = GS::inProgress;
            RandomPlayer::fitPiecesToMap();
            int n = 0;
            for (const auto& [kind, body] : messages) {
                ++n;
                try {
                    GameMessageApply::apply(g, host, kind, body);
                    RandomPlayer::finishMoves();
                } catch (const std::exception& e) {
                    throw GameFault(QStringLiteral("the other copy could not apply message %1 of %2 (%3 \"%4\"): %5")
                                        .arg(n)
                                        .arg(messages.size())
                                        .arg(QString::fromLatin1(messageKind(kind)->name))
                                        .arg(QString::fromLatin1(body.left(60).toHex()))
                                        .arg(QString::fromStdString(e.what())));
                }
            }
            replayed = g.savedGameBytes();
            replayUnits = unitRecords();
        } catch (const std::exception& e) {
            fault = QString::fromStdString(e.what());
        }
        StandardGlobals::rand = std::move(acting);
        NetworkingGlobals::user = host;
        NiceMemoryBlock back(played);
        g.restore(back, false);
        if (!fault.isEmpty()) throw GameFault(fault);
        if (replayed != played) {
            qsizetype at = 0;
            while (at < played.size() && at < replayed.size() && played[at] == replayed[at]) ++at;
            QString where;
            for (qsizetype i = 0; i < std::max(actingUnits.size(), replayUnits.size()); ++i)
                if (actingUnits.value(i) != replayUnits.value(i)) {
                    where = QStringLiteral("; unit record %1 is \"%2\" here and \"%3\" there")
                                .arg(i)
                                .arg(actingUnits.value(i), replayUnits.value(i));
                    break;
                }
            throw GameFault(QStringLiteral("the copy replayed from %1 messages differs from byte %2 (%3 and %4 bytes)%5")
                                .arg(messages.size())
                                .arg(at)
                                .arg(played.size())
                                .arg(replayed.size())
                                .arg(where));
        }
        log.note(QStringLiteral("replayed %1 messages").arg(messages.size()));
    }

    static QStringList unitRecords() {
        QStringList records;
        for (const auto& u : BrimholtGlobals::game->allUnits) records << u->flatten();
        return records;
    }

    // Keeps every message the game sends to the other copy, and the
    // largest body of each kind.
    struct MessageTap : GameUi {
        QVector<std::pair<int, QByteArray>> sent;
        QMap<int, qsizetype> largest;
        bool sendToGamer(const std::shared_ptr<GamerProfile>&, int kind, const QByteArray& body) override {
            sent.append({kind, body});
            largest[kind] = std::max(largest.value(kind), body.size());
            return true;
        }
    };
    MessageTap tap;
    std::shared_ptr<GamerProfile> host = std::make_shared<GamerProfile>();
    std::shared_ptr<GamerProfile> watcher = std::make_shared<GamerProfile>();
    static constexpr uint64_t replaySeed = 0x5eed;
};

struct Seeds : WholeGame, ::testing::WithParamInterface<uint64_t> {};

} // namespace

TEST_P(Seeds, WholeGamePlaysWithoutBreakingARule) { play(GetParam(), 4); }

TEST_P(Seeds, ANetworkCopyReplayingTheMessagesSavesTheSameBytes) { play(GetParam(), 3, true); }

INSTANTIATE_TEST_SUITE_P(WholeGame, Seeds, ::testing::Values(1, 2, 3, 4, 5, 6));

// Two long games with many carriers at sea, in which a single press of a
// phase button once took minutes or ran out of memory as the carriers'
// moves were catalogued.
struct LongSeeds : WholeGame, ::testing::WithParamInterface<uint64_t> {};

TEST_P(LongSeeds, AHundredRoundsWithCarriersAtSeaPlayThrough) { play(GetParam(), 100); }

INSTANTIATE_TEST_SUITE_P(WholeGame, LongSeeds, ::testing::Values(5027, 7001));

TEST_F(WholeGame, LongRunBeforeARelease) {
    const QStringList asked = qEnvironmentVariable("BRIMHOLT_LONG_GAMES").split(QLatin1Char(','));
    const int seeds = asked.value(0).toInt();
    if (seeds <= 0) GTEST_SKIP() << "set BRIMHOLT_LONG_GAMES to SEEDS[,ROUNDS[,FIRST SEED]] for the long run";
    const int rounds = asked.size() > 1 ? asked[1].toInt() : 15;
    const uint64_t first = asked.size() > 2 ? asked[2].toULongLong() : 1001;
    // Even seeds are played as network games replayed on a second copy.
    for (uint64_t seed = first; seed < first + uint64_t(seeds) && !HasFailure(); ++seed) {
        play(seed, rounds, seed % 2 == 0);
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
    }
    QStringList counts;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::cout << "actions: " << counts.join(QStringLiteral(", ")).toStdString() << std::endl;
    QStringList sizes{QStringLiteral("saved game %1").arg(largestSave)};
    for (auto it = tap.largest.cbegin(); it != tap.largest.cend(); ++it)
        sizes << QStringLiteral("%1 %2").arg(QString::fromLatin1(messageKind(it.key())->name)).arg(it.value());
    std::cout << games << " games, " << turnsPlayed << " turns; largest bodies in bytes: "
              << sizes.join(QStringLiteral(", ")).toStdString() << std::endl;
    std::cout << "slowest press: " << slowestPress.describe() << std::endl;
    std::cout << "slowest press of Non-Combat Movement: " << slowestNonCombat.describe() << std::endl;
    std::cout << "slowest fighter's landing in Non-Combat Movement: " << slowestLanding.describe() << std::endl;
    EXPECT_LT(slowestPress.cpuMs, slowestPressAllowedMs) << slowestPress.describe();
}
