#pragma once
// A network game on three copies of the program: this one (Ann, the host,
// with the Soviet Union, Germany and Britain, the map at 40 per cent) and two
// more in processes of their own (tests/net/peer): Dan with the United States
// at 20 per cent and Eve with Japan at 60, all through the real games server.
// Dan and Eve are robots: they defend, choose their casualties, waive their
// submarines' withdrawal and answer every alert they may answer, each when
// told to play. sameBytes() checks that every copy's game saves the same bytes.
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "net/LoopbackServer.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>

class GameInstance;
class GamerProfile;
class MapZone;
class Unit;
class mapWindow;
class networkWindow;

// The host's windows, with the special attacks run straight through and the
// files to open and to save to chosen by the test.
class HostUi : public WindowUi {
public:
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>&) override { return false; }
    QString chooseFileToOpen(const QString&) override { return fileToOpen; }
    QString chooseFileToSave(const QString&) override { return fileToSave; }
    // The input blocker stands in front while this is set, as while a piece
    // of the player's moves.
    bool inputBlockerInFront() override { return blockerShown || WindowUi::inputBlockerInFront(); }
    // Every chat shown here, as "NAME: TEXT".
    void chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) override;
    QStringList chats;
    QString fileToOpen, fileToSave;
    bool blockerShown = false;
};

struct Peer {
    const char* name;
    int power;
    int mapScale;
    QProcess process{nullptr}; // its constructor is explicit: no copy from {}

    // Waits for what this copy is to do for as long as its process runs, up
    // to two minutes (or mostMs): a copy on a busy machine may take long to
    // start or to answer, and a wait fails at once when its process has ended.
    bool waitFor(const std::function<bool()>& condition, int mostMs = patienceMs);
    static constexpr int patienceMs = 120000;
};

// Zones of the shipped map the round is played in.
namespace Z {
constexpr int japan = 33, manchuria = 34, carolines = 44, yakut = 54, sovietFarEast = 55;
constexpr int midway = 110, seaOfJapan = 113, marianas = 118, marshalls = 119;
} // namespace Z

class ThreeCopies : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // The port the host connects to: the server's, or a line's in front of it.
    virtual uint16_t hostPort() const { return server.port; }
    void TearDown() override;

    QString logOf(const Peer& peer) const;
    void startPeer(Peer& peer);
    std::shared_ptr<GamerProfile> profileOf(const Peer& peer) const;
    // Waits for what the peers are to do, as Peer::waitFor does for one.
    bool peersDo(const std::function<bool()>& condition);

    // The host sets a game up (hosting the saved game at path, if given), both
    // peers join and take their powers, Ann takes the rest and launches.
    void launch(const QString& savedGame = QString());

    // The game here. The fixture holds it, so a test that keeps a reference
    // never reads a game that is gone; a copy lost ends the game, and the
    // test then stops on ASSERT_TRUE(gameGoesOn()) instead of reading on.
    GameInstance& game();
    ::testing::AssertionResult gameGoesOn();

    // Each peer takes the one step its player would now, if any.
    void letPeersPlay();

    // Chat to the peer's robot (see tests/net/peer).
    void tell(Peer& peer, const QByteArray& text);
    // One line of what the peer shows that no saved game holds (its
    // "report"): the value after "key=". A test whose copies may stop
    // hearing each other waits less than the usual two minutes.
    QByteArray peerReportLine(Peer& peer, const char* key, int mostMs = Peer::patienceMs);
    // The peer's report line comes to hold the text (a peer may still be
    // taking in what came before).
    ::testing::AssertionResult peerShows(Peer& peer, const char* key, const QString& text);

    // Every copy's game is the host's byte for byte once the copies are at
    // rest. Each peer saves when the request reaches it, after what came
    // before it; a robot's answer may still be on its way, so a difference is
    // asked again a few times before it counts.
    ::testing::AssertionResult sameBytes();

    // The unit records one game has and the other lacks, else the first byte that differs.
    static std::string difference(const QByteArray& a, const QByteArray& b);

    // A point of the zone on the map canvas, where no piece stands if the
    // zone has room.
    std::optional<QPointF> pointIn(const MapZone& zone);

    // Moves the piece (or the cargo chosen to leave its transport) along the
    // zones, as the player draws the path and drops it, and waits until it
    // has arrived everywhere here.
    void move(const std::shared_ptr<Unit>& unit, std::initializer_list<int> zones);

    void select(const std::shared_ptr<Unit>& unit);

    std::shared_ptr<Unit> unitIn(int zoneID, int type, int owner);

    // A board made for a round: the zones emptied and pieces put in on this
    // copy alone (in no zone, for a zone below 0: cargo), then the game
    // written to the file and reverted to, so every copy takes it from the host.
    void clearZones(std::initializer_list<int> zones);
    std::shared_ptr<Unit> addUnit(int type, int owner, int zoneID, std::optional<QString> extra = std::nullopt);
    void revertTo(const QString& path);

    // Reverts to the board of the round of every kind of action.
    void revertToCraftedBoard(const QString& path);

    // Fights the battle on the board to its end with the host's side, the
    // defender's copy doing its part; retreats to the zone after the first
    // round when one is given. Checks every copy after each step.
    void fight(const std::shared_ptr<MapZone>& retreatTo = nullptr, int withdrawTo = Z::midway);

    // The games server's log, for the connections it closed and the relays
    // it dropped.
    QString serverLog() const;

    QTemporaryDir dataFolder;
    LoopbackServer server{{}, 0, dataFolder.filePath(QStringLiteral("server.log"))};
    HostUi windows;
    GameUi* before = nullptr;
    networkWindow* lobby = nullptr;
    mapWindow* map = nullptr;
    std::shared_ptr<GameInstance> held;
    Peer peers[2] = {{"Dan", Powers::usa, 0}, {"Eve", Powers::japan, 2}};
    QStringList told, explained;
    int saves = 0;
};
