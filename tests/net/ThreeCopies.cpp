/*
 * Drives a networked game from this test process as the host, while peer copies of the program run
 * as separate lobby_peer processes that all reach the games server on loopback. SetUp registers
 * the fixture's windows as the UI, opens a lobby session and installs a hook that answers every
 * modal alert. launch opens a new or saved game, starts any peer not yet running, waits for each
 * to join and then launches. Peers are steered by chat sent through ServerLink ("play", "save
 * <path>", "report <path>") and answer by writing files into the shared data folder, which the
 * fixture polls for. sameBytes checks that each peer's saved game matches this copy's bytes, and
 * the board and battle helpers call it after each step.
 */
#include "net/ThreeCopies.h"

#include "app/gameAlert.h"
#include "battle/Battle.h"
#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "net/CopyWait.h"
#include "net/LobbySession.h"
#include "net/ServerLink.h"
#include "net/messageWindow.h"
#include "net/networkWindow.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Carrier.h"
#include "pieces/Unit.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

void HostUi::chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) {
    // Each chat is kept as "name: text"; a null sender gives an empty name, so the line starts
    // with ": ". The base class still handles the chat afterwards.
    chats << (sender ? sender->userName : QString()) + QStringLiteral(": ") + text;
    WindowUi::chatReceived(sender, text);
}

// Runs once for the whole suite, before any test in it.
void ThreeCopies::SetUpTestSuite() { ShippedWorld::load(); }

void ThreeCopies::SetUp() {
    // The per-test folder also holds the server log, the peer logs and every file the peers write
    // when asked.
    BrimholtGlobals::setApplicationDataFolder(dataFolder.path());
    ASSERT_TRUE(server.running());
    // Kept so that TearDown can register the previous UI again.
    before = &BrimholtGlobals::ui();
    BrimholtGlobals::registerUi(&windows);
    StandardGlobals::seedRandom(1944);
    ASSERT_TRUE(LobbySession::begin(lobby, hostPort()));
    // Every alert here is answered as a player would: Don't Save where
    // offered, else OK; one that waits for another copy is left to it.
    gameAlert::modalHook = [this](gameAlert& alert) {
        // told and explained grow together, one entry per alert, so TearDown can print them pair
        // by pair.
        told.append(alert.messageField->text());
        explained.append(alert.explanationField->text());
        if (alert.dontSaveButton->isVisible())
            alert.dontSaveButton->press();
        else if (alert.okButton->isVisible())
            alert.okButton->press();
        else {
            // Another copy's player answers it.
            letPeersPlay();
            // A failed wait marks the test failed, but the hook still returns and the alert stays
            // unanswered.
            EXPECT_TRUE(peersDo([&] { return !alert.isVisible(); })) << "nobody dismissed: " << told.last().toStdString();
        }
    };
}

void ThreeCopies::TearDown() {
    // The hook captures this fixture, so it is cleared before anything else is torn down.
    gameAlert::modalHook = nullptr;
    for (Peer& peer : peers) {
        // Waiting for the exit lets the exit code and the log file be read below.
        peer.process.kill();
        peer.process.waitForFinished(5000);
    }
    // Alerts and logs are printed only for a failed test.
    if (HasFailure()) {
        for (qsizetype i = 0; i < told.size(); ++i)
            std::fprintf(stderr, "alert here: %s (%s)\n", qPrintable(told[i]), qPrintable(explained[i]));
        for (Peer& peer : peers) {
            QFile log(logOf(peer));
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "--- %s (exit %d)\n%s\n", peer.name, peer.process.exitCode(), log.readAll().constData());
        }
        // Its log has a budget: a few lines a connection, and a count of those left out.
        std::fprintf(stderr, "--- the games server\n%s\n", qPrintable(serverLog()));
    }
    // The chat windows the round opened, before the profiles that hold them go.
    for (const auto& p : NetworkingGlobals::profiles)
        if (p->msgWin) delete dynamic_cast<messageWindow*>(p->msgWin);
    LobbySession::end(lobby);
    // Drops the game kept by game(), which can outlive BrimholtGlobals::game.
    held.reset();
    qunsetenv("BRIMHOLT_SERVER");
    BrimholtGlobals::registerUi(before);
}

// Gives an empty string when the log cannot be opened.
QString ThreeCopies::serverLog() const {
    QFile log(dataFolder.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// One log per peer name, so a restarted peer's output lands in the same file.
QString ThreeCopies::logOf(const Peer& peer) const {
    return dataFolder.filePath(QStringLiteral("peer-%1.log").arg(QString::fromLatin1(peer.name)));
}

void ThreeCopies::startPeer(Peer& peer) {
    QProcess& p = peer.process;
    // stdout and stderr go into one log, appended to rather than replaced.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(logOf(peer), QIODevice::Append);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRIMHOLT_SERVER"), QStringLiteral("127.0.0.1:%1").arg(server.port));
    // Every peer gets the same data and config homes under the test folder, outside the user's
    // own.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder.filePath(QStringLiteral("peer-home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataFolder.filePath(QStringLiteral("peer-config")));
    p.setProcessEnvironment(env);
    const QString name = QString::fromLatin1(peer.name);
    // Arguments: name, power, a data folder of its own, map scale; the peer binary sits beside the
    // test binary.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lobby_peer"),
            {name, QString::number(peer.power), dataFolder.filePath(QStringLiteral("peer-data-") + name),
             QString::number(peer.mapScale)});
    // A failed ASSERT here returns only from startPeer; launch then fails when that peer never
    // joins.
    ASSERT_TRUE(p.waitForStarted(5000));
}

bool Peer::waitFor(const std::function<bool()>& condition, int mostMs) {
    QElapsedTimer waited;
    waited.start();
    // Waiting ends when the condition holds or mostMs has passed; the condition is checked once
    // more, so a timeout gives false.
    return waitOnCopies({&process}, [&] { return condition() || waited.elapsed() > mostMs; }) && condition();
}

bool ThreeCopies::peersDo(const std::function<bool()>& condition) {
    // Waits on the first two peers' processes, with no time limit of its own.
    return waitOnCopies({&peers[0].process, &peers[1].process}, condition);
}

std::shared_ptr<GamerProfile> ThreeCopies::profileOf(const Peer& peer) const {
    // Matches by userName; gives null while the peer has not joined.
    for (const auto& p : NetworkingGlobals::profiles)
        if (p->userName == QLatin1String(peer.name)) return p;
    return nullptr;
}

void ThreeCopies::launch(const QString& savedGame) {
    // An empty path starts a new game; otherwise the fixture's windows answer the open dialog with
    // fileToOpen.
    if (savedGame.isEmpty()) {
        lobby->newButton->press();
    } else {
        windows.fileToOpen = savedGame;
        lobby->loadButton->press();
    }
    ASSERT_TRUE(BrimholtGlobals::game);
    GameInstance& setUp = game();
    // Peer i must appear as player i + 1, player 0 being this host: for i = 0 it waits for two
    // players and for the second to hold countries.
    for (qsizetype i = 0; i < std::ssize(peers); ++i) {
        // Only stopped peers are started, so a peer from an earlier launch is reused.
        if (peers[i].process.state() == QProcess::NotRunning) startPeer(peers[i]);
        ASSERT_TRUE(peers[i].waitFor([&] { return setUp.players.size() >= i + 2 && !setUp.players[i + 1]->countries.isEmpty(); }))
            << peers[i].name << " did not join";
    }
    for (int p : {Powers::soviet, Powers::germany, Powers::britain}) lobby->countryBox[p]->setChecked(true);
    ASSERT_TRUE(lobby->launchButton->isEnabled());
    lobby->launchButton->press();
    // Waits until the game is in progress here while keeping the peers serviced.
    ASSERT_TRUE(peersDo([] { return BrimholtGlobals::game && BrimholtGlobals::game->status == GS::inProgress; }));
    map = mapWindow::existing();
    ASSERT_TRUE(map);
}

GameInstance& ThreeCopies::game() {
    // held keeps a shared reference, so the last game is still returned after
    // BrimholtGlobals::game is cleared; before any game existed held is empty.
    if (BrimholtGlobals::game) held = BrimholtGlobals::game;
    return *held;
}

::testing::AssertionResult ThreeCopies::gameGoesOn() {
    // A game that is aborting counts as ended; the failure carries the last alert's text.
    if (BrimholtGlobals::game && !BrimholtGlobals::game->aborting) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the game here has ended"
                                         << (told.isEmpty() ? std::string() : ": " + told.last().toStdString());
}

void ThreeCopies::letPeersPlay() {
    // Peers without a profile yet are skipped.
    for (Peer& peer : peers)
        if (const auto p = profileOf(peer)) ServerLink::instance().sendToGamer(p, GM::chat, "play");
}

void ThreeCopies::tell(Peer& peer, const QByteArray& text) {
    ServerLink::instance().sendToGamer(profileOf(peer), GM::chat, text);
}

QByteArray ThreeCopies::peerReportLine(Peer& peer, const char* key, int mostMs) {
    // Each request gets a fresh numbered path, so a file from an earlier request can never pass
    // for the answer.
    const QString path = dataFolder.filePath(QStringLiteral("report-%1.txt").arg(++saves));
    if (!ServerLink::instance().sendToGamer(profileOf(peer), GM::chat, "report " + path.toUtf8())) return "(not asked)";
    if (!peer.waitFor([&] { return QFile::exists(path); }, mostMs)) return "(no answer)";
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + '=')) return line.mid(int(qstrlen(key)) + 1);
    return "(not reported)";
}

::testing::AssertionResult ThreeCopies::peerShows(Peer& peer, const char* key, const QString& text) {
    QByteArray got;
    // Up to 30 tries, 100 ms apart, each also waiting for its report.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (attempt > 0) waitFor([] { return false; }, 100);
        got = peerReportLine(peer, key);
        if (QString::fromUtf8(got).contains(text)) return ::testing::AssertionSuccess();
        // Markers start with '(', so a reported value starting with '(' also ends the retries.
        if (got.startsWith('(')) break; // not asked or no answer
    }
    return ::testing::AssertionFailure() << peer.name << "'s " << key << " is \"" << got.toStdString() << "\", not with \""
                                         << text.toStdString() << "\"";
}

::testing::AssertionResult ThreeCopies::sameBytes() {
    // Once the game has ended here, no copy has it to save.
    if (auto going = gameGoesOn(); !going) return going;
    std::string why;
    // Up to 20 rounds, since peers may still be applying the last messages when a round starts.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0) waitFor([] { return false; }, 100);
        // The host must have no move under way and no queued game message, within 15 s.
        if (!waitFor([] { return !Unit::moveUnderWay() && NetworkingGlobals::eventManager->gameMsgQueue.isEmpty(); }, 15000))
            return ::testing::AssertionFailure() << "the host never came to rest";
        QByteArray copies[std::size(peers)];
        for (qsizetype i = 0; i < std::ssize(peers); ++i) {
            // A fresh path per save, so an older save cannot end the wait.
            const QString path = dataFolder.filePath(QStringLiteral("copy-%1.brhsg").arg(++saves));
            if (!ServerLink::instance().sendToGamer(profileOf(peers[i]), GM::chat, "save " + path.toUtf8()))
                return ::testing::AssertionFailure() << "could not ask " << peers[i].name;
            if (!peers[i].waitFor([&] { return QFile::exists(path); }))
                return ::testing::AssertionFailure() << peers[i].name << " never saved";
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            copies[i] = f.readAll();
        }
        // Peers are compared with the host's bytes in memory, not with a file.
        const QByteArray own = game().savedGameBytes();
        why.clear();
        // Every differing peer is listed, but only the last round's reasons are reported.
        for (qsizetype i = 0; i < std::ssize(peers); ++i)
            if (copies[i] != own) why += std::string(peers[i].name) + "'s copy differs: " + difference(own, copies[i]);
        if (why.empty()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << why;
}

std::string ThreeCopies::difference(const QByteArray& a, const QByteArray& b) {
    // Lines are split on '\r'; each line found on only one side is shown by its last 120
    // characters.
    const QList<QByteArray> mine = a.split('\r'), theirs = b.split('\r');
    std::string out;
    for (const QByteArray& line : mine)
        if (!theirs.contains(line)) out += "\n  here:  " + line.right(120).toStdString();
    for (const QByteArray& line : theirs)
        if (!mine.contains(line)) out += "\n  there: " + line.right(120).toStdString();
    // Only when every line appears on both sides, as with reordered or repeated lines, does the
    // byte comparison below run.
    if (!out.empty()) return out;
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(at) + ": " + a.mid(at - 8, 24).toHex(' ').toStdString() + " here, " +
           b.mid(at - 8, 24).toHex(' ').toStdString() + " there";
}

std::optional<QPointF> ThreeCopies::pointIn(const MapZone& zone) {
    map->centerMapOn(zone);
    const QPointF base = zone.basePoint[BrimholtGlobals::mapSize];
    // The first pass needs a point with no unit under it, the second takes any point in the zone.
    // For each radius r up to 79 only the rows r above and below the base point are tried: for r =
    // 1, dx −1..1 with dy −1 and 1, six points.
    for (bool free : {true, false})
        for (int r = 0; r < 80; ++r)
            for (int dx = -r; dx <= r; ++dx)
                for (int dy : {-r, r}) {
                    const QPointF canvas = map->convertToCanvCoords(base + QPointF(dx, dy));
                    // The point is kept only if a click there hits this very zone.
                    if (map->view.zoneClicked(canvas, false).get() == &zone && (!free || !map->view.unitClicked(canvas, false)))
                        return canvas;
                }
    return std::nullopt;
}

void ThreeCopies::move(const std::shared_ptr<Unit>& unit, std::initializer_list<int> zones) {
    // A unit being disembarked moves instead of the one given.
    const std::shared_ptr<Unit> mover = map->view.disembarker ? std::static_pointer_cast<Unit>(map->view.disembarker) : unit;
    std::optional<QPointF> at;
    for (int id : zones) {
        at = pointIn(*MapZone::byID(id));
        ASSERT_TRUE(at) << "no free point in zone " << id;
        // Each zone adds a leg to the path; the final click is in the last zone.
        map->updateMovePath(*at);
    }
    map->prepUnitMove(mover, *at);
    const auto last = MapZone::byID(*(zones.end() - 1));
    // Done when no move is under way and the mover is in the last zone or in none, within 20 s.
    ASSERT_TRUE(waitFor([&] { return !Unit::moveUnderWay() && (mover->zone.lock() == last || !mover->zone.lock()); }, 20000));
}

void ThreeCopies::select(const std::shared_ptr<Unit>& unit) {
    ASSERT_TRUE(unit);
    // Toggled only when it is not already selected.
    if (map->view.selectedUnit != unit) map->toggleSelectedStatus(unit, true);
    map->centerMapOn(*unit);
}

std::shared_ptr<Unit> ThreeCopies::unitIn(int zoneID, int type, int owner) {
    const auto zone = MapZone::byID(zoneID);
    // The gun is held apart from the occupants, so it is checked first; the first match wins.
    if (zone->AAGun && type == UnitTypes::antiAircraft && zone->AAGun->owner == owner) return zone->AAGun;
    for (const auto& u : zone->occupants)
        if (u->type == type && u->owner == owner) return u;
    return nullptr;
}

void ThreeCopies::clearZones(std::initializer_list<int> zones) {
    for (int id : zones) {
        const auto zone = MapZone::byID(id);
        while (!zone->occupants.isEmpty()) zone->occupants.first()->destroySelf();
        if (zone->AAGun) zone->AAGun->destroySelf();
    }
}

std::shared_ptr<Unit> ThreeCopies::addUnit(int type, int owner, int zoneID, std::optional<QString> extra) {
    // Cargo stands in no zone; it is written with its transport.
    const auto zone = MapZone::byID(zoneID < 0 ? Z::marianas : zoneID);
    const QPointF at = zone->basePoint[BrimholtGlobals::mapSize];
    const QSizeF size(BrimholtGlobals::map.size());
    // Position as a fraction of the map: a base point at (500, 300) on a 1000 by 600 map gives
    // 0.5, 0.5.
    auto unit = BrimholtGlobals::instantiateUnit(type, owner, at.x() / size.width(), at.y() / size.height(), 0, 0, false,
                                                 extra);
    if (zoneID >= 0) {
        unit->enterZone(zone);
        game().allUnits.append(unit);
    }
    return unit;
}

void ThreeCopies::revertTo(const QString& path) {
    GameInstance& g = game();
    // myFile points at the written file, so FileRevert reloads exactly this board.
    g.myFile = path;
    // An empty string from writeToFile means it was written.
    ASSERT_EQ(g.writeToFile(path), QString());
    map->menuAction(QStringLiteral("FileRevert"), 0);
}

void ThreeCopies::revertToCraftedBoard(const QString& path) {
    GameInstance& g = game();
    clearZones({Z::japan, Z::manchuria, Z::carolines, Z::sovietFarEast, Z::marianas, Z::marshalls, Z::seaOfJapan});
    using namespace UnitTypes;
    // Japan: its home island with its guns and its complex; Manchuria held
    // by six infantry; a carrier with a fighter and a submarine off the
    // Marshall Islands, with nowhere near for the fighter to land.
    addUnit(infantry, Powers::japan, Z::japan, QStringLiteral("4"));
    addUnit(antiAircraft, Powers::japan, Z::japan);
    addUnit(infantry, Powers::japan, Z::manchuria, QStringLiteral("6"));
    addUnit(infantry, Powers::japan, Z::carolines, QStringLiteral("1"));
    addUnit(carrier, Powers::japan, Z::marshalls);
    addUnit(fighter, Powers::japan, Z::marshalls, QStringLiteral("0"));
    addUnit(submarine, Powers::japan, Z::marshalls);
    // The Soviet Union: ten infantry, a gun and two bombers in the Far
    // East; a transport with two infantry, two battleships and a carrier
    // off the Carolines; four submarines already at the Marshall Islands.
    addUnit(infantry, Powers::soviet, Z::sovietFarEast, QStringLiteral("10"));
    addUnit(antiAircraft, Powers::soviet, Z::sovietFarEast);
    addUnit(bomber, Powers::soviet, Z::sovietFarEast);
    addUnit(bomber, Powers::soviet, Z::sovietFarEast);
    addUnit(transport, Powers::soviet, Z::marianas, QStringLiteral("2~False~False"));
    // The cargo is added right after its transport, with no zone of its own.
    addUnit(infantry, Powers::soviet, -1, QStringLiteral("2~*"));
    addUnit(battleship, Powers::soviet, Z::marianas);
    addUnit(battleship, Powers::soviet, Z::marianas);
    addUnit(carrier, Powers::soviet, Z::marianas);
    for (int i = 0; i < 4; ++i) addUnit(submarine, Powers::soviet, Z::marshalls);
    // They came from Midway, where they may withdraw to.
    g.conflictZones = {MapZone::byID(Z::marshalls)};
    MapZone::byID(Z::marshalls)->invadedFrom = {MapZone::byID(Z::midway)};
    // The board, the conflict and the invasion source are all set before the file is written and
    // reverted to.
    revertTo(path);
}

void ThreeCopies::fight(const std::shared_ptr<MapZone>& retreatTo, int withdrawTo) {
    // At most 200 steps; a decided battle returns at once.
    for (int steps = 0; steps < 200; ++steps) {
        Battle* b = Battle::current();
        ASSERT_TRUE(b);
        if (b->decided()) return;
        bool acted = false;
        if (!b->rolling()) {
            // Attackers that can hit nothing more break off.
            const auto breakOff = retreatTo ? retreatTo : b->cantAttack() && !b->retreatZones().isEmpty() ? b->retreatZones().first() : nullptr;
            if (breakOff && b->retreat(breakOff)) {
                EXPECT_TRUE(sameBytes()) << "after the retreat";
                return;
            }
            // The first action that succeeds sets acted, which skips every later choice in this
            // step.
            if (b->canWaiveSubWithdrawal()) acted = b->waiveSubWithdrawal();
            for (const auto& unit : b->attackers)
                if (!acted && b->canChooseCasualty(*unit)) acted = b->chooseCasualty(unit);
            for (int status : {CS::bombardment, CS::attackerFire})
                if (!acted && b->roll(status)) acted = true;
            // Submarines that can no longer hit anything withdraw.
            std::shared_ptr<Unit> sub;
            // Only when the retreat button cannot be pressed.
            if (!acted && b->cantAttack() && !b->buttons[Battle::retreatButton].pressable())
                for (const auto& unit : b->attackers)
                    if (!sub && unit->type == UnitTypes::submarine && unit->withdrawable()) sub = unit;
            if (sub) {
                select(sub);
                move(sub, {withdrawTo});
                EXPECT_TRUE(sameBytes()) << "after a submarine withdrew";
                // Skips the defender's part, since the host acted.
                continue;
            }
        }
        if (acted) {
            EXPECT_TRUE(sameBytes()) << "in the battle at " << b->zone->getName().toStdString() << ", step " << steps;
        } else {
            // The defender's part: its copy plays when every copy has
            // what it answers.
            const QByteArray before = game().savedGameBytes();
            letPeersPlay();
            // No change within 5 s ends the loop and leads to the failure report.
            if (!waitFor([&] { return game().savedGameBytes() != before; }, 5000)) break;
            EXPECT_TRUE(sameBytes()) << "after the defender's step in the battle at " << b->zone->getName().toStdString();
        }
    }
    // Reached after 200 steps or when the defender stalls.
    const Battle* b = Battle::current();
    std::string state = "status " + std::to_string(game().combatStatus) + ", withdrawal " + std::to_string(b->withdrawStatus) +
                        ", hits " + std::to_string(b->attackHits) + "/" + std::to_string(b->defenseHits) + ", buttons";
    // Each button adds two digits, shown then enabled: "10" is shown but disabled.
    for (const auto& button : b->buttons) state += " " + std::to_string(button.shown) + std::to_string(button.enabled);
    // Each attacker is A plus its type, with x marking a casualty.
    for (const auto& u : b->attackers) state += " A" + std::to_string(u->type) + (u->isCasualty ? "x" : "");
    for (const auto& u : b->defenders) state += " D" + std::to_string(u->type) + (u->isCasualty ? "x" : "");
    FAIL() << "the battle stopped: " << state;
}
