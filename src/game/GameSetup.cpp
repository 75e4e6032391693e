#include "game/GameSetup.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "core/StandardGlobals.h"
#include "game/AutoStackMessage.h"
#include "game/EventMgmtTimer.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"
#include "game/GameInfoBlock.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "game/SavedGameFormat.h"
#include "game/SetupMessages.h"
#include "wire/MessageFields.h"

#include <algorithm>

namespace GameSetup {

namespace {

// The host the local user last asked to join, until it answers.
std::weak_ptr<GamerProfile> askedToJoin;
// Every join request of the local user's still awaiting its reply, by the
// host asked: a host answers each request once, so a reply is acted on only
// against one of these. Any other is a stranger's forgery, which must not
// make this copy send farewells on its behalf.
QVector<std::weak_ptr<GamerProfile>> awaitedReplies;

// Takes the host's oldest request off the awaited ones; false when none awaits.
bool answered(const Profile& host) {
    for (auto it = awaitedReplies.begin(); it != awaitedReplies.end(); ++it)
        if (it->lock() == host) {
            awaitedReplies.erase(it);
            return true;
        }
    return false;
}

GameUi& ui() { return BrimholtGlobals::ui(); }

bool hosting() { return NetworkingGlobals::user && NetworkingGlobals::user->isHosting; }

bool inSetUp(const std::shared_ptr<GameInstance>& g) { return g && g->status == GS::notStarted; }

// Every alert of the set-up waits its turn in the event queue.
void alert(const QString& message, const QString& explanation) {
    if (NetworkingGlobals::eventManager) NetworkingGlobals::eventManager->notify(message, explanation, -1);
}

void tellGameNotAvailable() {
    alert(QStringLiteral("The selected game is no longer available."),
          QStringLiteral("The game that you selected either has been canceled by its host or has no room for an "
                         "additional player."));
}

// The set-up message to every other player, under the one rule (see the
// header): true when the action goes on here. False only when the set-up is
// gone or the link is down, and the player has been told by what ended it.
[[nodiscard]] bool sendToPlayers(GameInstance& g, int kind, const QByteArray& body) {
    const bool delivered = g.sendToAllPlayers(kind, body);
    if (BrimholtGlobals::game.get() != &g) return false;
    return delivered || NetworkingGlobals::requiresAcknowledgement(kind);
}

// The set-up's members are the server's word for who is no stranger here
// (GameUi::gamePlayersChanged): named at once whenever one joins or leaves,
// so no message of theirs comes meanwhile in the strangers' small share.
void membersChanged() { ui().gamePlayersChanged(true); }

// A game in set-up is here now, hosted or joined.
void opened() {
    membersChanged();
    ui().setupOpened();
    if (hosting()) ui().announceGameStatus();
}

// The players or their powers changed; the host tells the server whether
// the game can still take a player.
void changed() {
    ui().setupChanged();
    if (hosting()) ui().announceGameStatus();
}

// The local user hosts a game of its own.
void host(const std::shared_ptr<GameInstance>& g) {
    const auto& user = NetworkingGlobals::user;
    user->isHosting = true;
    user->countries.clear();
    g->players = {user};
    BrimholtGlobals::game = g;
    opened();
}

// --- The join handshake.

void answerJoinRequest(const Profile& joiner, const QByteArray& body) {
    const int stack = AutoStackMessage::decode(body, "A join request");
    const auto g = BrimholtGlobals::game;
    if (refusesJoin(joiner)) {
        // A refusal ends the exchange, delivered or not.
        (void)ui().sendToGamer(joiner, GM::joinReply, QByteArray());
        return;
    }
    if (!sendToPlayers(*g, GM::playerJoined, SetupMessages::encodePlayerJoined({joiner->serverID, stack}))) return;
    // The players as they stand now, without the joiner.
    NiceMemoryBlock block;
    g->flattenGameInfo(block);
    joiner->countries.clear();
    joiner->isHosting = false;
    joiner->autoStackPref = stack;
    // A member before the welcome goes: the server has the joiner as one of
    // the host's players before its acknowledgement and first choice come,
    // which a crowd filling the strangers' share could otherwise keep out.
    g->players.append(joiner);
    membersChanged();
    if (!ui().sendToGamer(joiner, GM::joinReply, block.allData())) {
        // Not welcomed after all (the link has taken out a joiner it found
        // gone): no longer a member.
        if (BrimholtGlobals::game == g && g->players.removeAll(joiner) > 0) membersChanged();
        return;
    }
    opened();
}

// A welcome from a host asked earlier, come after the player asked another
// or joined another game: that host has counted this player in, and so have
// its players. They are told the player left, or the set-up would keep a
// player who never takes a power, and could never be launched.
void declineWelcome(const Profile& host, const QByteArray& body) {
    if (body.isEmpty()) return; // a refusal counted no one in
    GameInfoBlock info;
    try {
        NiceMemoryBlock block(body);
        info = readGameInfo(block);
    } catch (const ReadError&) {
        return; // no game a host writes: no one to tell
    }
    if (info.players.isEmpty() || info.players.first().serverID != host->serverID) return;
    QVector<Profile> players;
    for (const GameInfoPlayer& p : info.players)
        if (const auto profile = NetworkingGlobals::getProfile(p.serverID); profile && profile != NetworkingGlobals::user)
            players.append(profile);
    // Not delivered: those players are gone, and their set-up with them.
    (void)ui().sendToGamers(players, GM::leaving, QByteArray());
}

void joinGame(const Profile& host, const QByteArray& body) {
    if (!host || !answered(host)) throw ReadError("a join reply this copy did not ask for");
    // Only the host asked last, and only while no game is here.
    if (host != askedToJoin.lock() || BrimholtGlobals::game) {
        declineWelcome(host, body);
        return;
    }
    askedToJoin.reset();
    if (body.isEmpty()) {
        tellGameNotAvailable();
        return;
    }
    auto g = std::make_shared<GameInstance>(true);
    NiceMemoryBlock block(body);
    if (!g->populateGameInfo(block) || MessageSender::hostOf(*g) != host) {
        ui().connectionLost();
        return;
    }
    const auto& user = NetworkingGlobals::user;
    user->countries.clear();
    user->isHosting = false;
    g->players.append(user);
    BrimholtGlobals::game = g;
    opened();
}

void addPlayer(GameInstance& g, const QByteArray& body) {
    const SetupMessages::PlayerJoined m = SetupMessages::decodePlayerJoined(body);
    const auto p = NetworkingGlobals::getProfile(m.serverID);
    if (!p) {
        ui().connectionLost();
        return;
    }
    if (g.players.contains(p)) throw ReadError("a player announced who is already in the game");
    p->countries.clear();
    p->isHosting = false;
    p->autoStackPref = m.autoStackPref;
    g.players.append(p);
    membersChanged();
    changed();
}

// --- Powers.

// A power taken or released: a received choice, or the host's own take. The
// host is the referee of takes: it records the power before it passes the
// grant on, so one power never has two players.
void assignPower(GameInstance& g, const Profile& sender, const QByteArray& body) {
    const SetupMessages::CountryChoice m = SetupMessages::decodeCountryChoice(body);
    if (g.status != GS::notStarted) return;
    const bool fromHost = MessageSender::hostOf(g) == sender;
    // A player speaks for itself; only the host grants to another.
    if (!fromHost && m.serverID != sender->serverID) throw ReadError("a power choice made for another player");
    const auto p = NetworkingGlobals::getProfile(m.serverID);
    if (!p) {
        ui().connectionLost();
        return;
    }
    if (!g.players.contains(p)) throw ReadError("a power choice for someone who is not a player");
    if (m.take) {
        if (g.controllerOf(m.power) || p->countries.size() >= maxPowersPerPlayer) {
            // Refused: the requester's box stays free.
            if (!fromHost && hosting()) ui().setupChanged();
            return;
        }
        if (!fromHost && !hosting()) throw ReadError("a power taken without the host's grant");
        p->countries.append(m.power);
        if (hosting() && !sendToPlayers(g, GM::countryChoice, body)) return;
    } else {
        p->countries.removeAll(m.power);
    }
    changed();
}

// --- Losing players.

void losePlayer(const std::shared_ptr<GameInstance>& g, const Profile& player, bool unexpected) {
    if (!g->players.contains(player)) return;
    if (MessageSender::hostOf(*g) == player) {
        const QString title = g->title;
        BrimholtGlobals::game.reset();
        membersChanged();
        clear();
        if (!unexpected)
            alert(QStringLiteral("The game \"") + title + QStringLiteral("\" has been canceled by its host."), QString());
        else if (NetworkingGlobals::loggedIn())
            alert(QStringLiteral("Communication with the user \"") + player->userName + QStringLiteral("\" has been interrupted."),
                  player->userName + QStringLiteral(" has dropped off the network unexpectedly (that is, without properly "
                                                    "quitting).  As a result, the game \"") +
                      title + QStringLiteral("\" (of which ") + player->userName + QStringLiteral(" was the host) is no longer available."));
        return;
    }
    g->players.removeAll(player);
    membersChanged();
    changed();
}

// --- The launch.

// The game set up starts here: a new game (an empty body) or the host's
// saved game, read whole first.
void start(const std::shared_ptr<GameInstance>& g, const QByteArray& body) {
    // The game set up goes on as the new game's players and rules.
    auto fresh = std::make_shared<GameInstance>(true);
    fresh->players = g->players;
    fresh->title = g->title;
    fresh->dontLimitComplexes = g->dontLimitComplexes;
    fresh->noEconVictory = g->noEconVictory;
    // The lobby goes once the map window stands in its place: gone first, it
    // would leave the black backdrop on screen while the game is built. A
    // game that could not be built leaves it where it was.
    if (body.isEmpty()) {
        if (BrimholtGlobals::startNewGame(fresh)) ui().lobbyShown(false);
        return;
    }
    try {
        // Read whole into a game of its own first; the set-up game takes it
        // over only when it is sound, keeping its players.
        NiceMemoryBlock block(body);
        g->restore(block, false);
        ui().lobbyShown(false);
    } catch (const ReadError& e) {
        alert(QStringLiteral("The game sent by its host could not be read."), QString::fromStdString(e.what()));
    }
}

void abortLaunch(GameInstance& g) {
    // Nothing follows the call-off, delivered or not.
    (void)sendToPlayers(g, GM::launchAborted, QByteArray());
}

} // namespace

bool mayChoosePower(const GameInstance& game, const Profile& player, int power) {
    if (!player || player != NetworkingGlobals::user) return false;
    return player->countries.contains(power) ||
           (!game.controllerOf(power) && player->countries.size() < maxPowersPerPlayer);
}

bool mayChooseRules() {
    const auto& g = BrimholtGlobals::game;
    return inSetUp(g) && hosting() && g->myFile.isEmpty();
}

bool hostNewGame() {
    const auto& user = NetworkingGlobals::user;
    if (BrimholtGlobals::game || !user) return false;
    auto g = std::make_shared<GameInstance>(true);
    g->title = SetupMessages::cleanTitle(user->userName + QStringLiteral("'s Game"));
    host(g);
    return true;
}

std::optional<QByteArray> readHostedGame(const QString& path) {
    QByteArray bytes;
    QString why = GameFiles::readWhole(path, bytes);
    if (why.isEmpty()) {
        // Read whole into a game of its own: nothing of any game changes.
        try {
            GameInstance probe(true);
            NiceMemoryBlock block(bytes);
            (void)probe.read(block);
            return bytes;
        } catch (const ReadError& e) {
            why = QString::fromStdString(e.what());
        }
    }
    ui().gameAlertNotify(SavedGameFormat::unreadableMessage, why, -1);
    return std::nullopt;
}

bool hostSavedGame(bool autoSave) {
    if (BrimholtGlobals::game || !NetworkingGlobals::user) return false;
    const QString path = BrimholtGlobals::getFileToOpen(autoSave);
    if (path.isEmpty()) return false;
    const auto bytes = readHostedGame(path);
    if (!bytes) return false;
    auto g = std::make_shared<GameInstance>(true);
    {
        NiceMemoryBlock block(*bytes);
        g->title = SetupMessages::cleanTitle(g->read(block).game().title);
    }
    g->myFile = path;
    host(g);
    return true;
}

void askToJoin(const Profile& host) {
    if (BrimholtGlobals::game) return;
    // The host left between the list and the click.
    if (!host || host == NetworkingGlobals::user) {
        tellGameNotAvailable();
        return;
    }
    askedToJoin = host;
    // Awaited before it is sent: the answer may come while the request waits
    // for its acknowledgement.
    awaitedReplies.removeIf([](const auto& asked) { return asked.expired(); });
    awaitedReplies.append(host);
    // Not delivered: the host has gone (the link has said so), and no answer
    // will come.
    if (!ui().sendToGamer(host, GM::joinRequest, AutoStackMessage::encode(ui().autoStackPref()))) {
        askedToJoin.reset();
        answered(host);
    }
}

void choosePower(int power, bool take) {
    const auto g = BrimholtGlobals::game;
    const auto& user = NetworkingGlobals::user;
    if (!inSetUp(g) || !user || !g->players.contains(user) || !mayChoosePower(*g, user, power)) return;
    // Taking a power held, or releasing one not held, is no choice.
    if (take == user->countries.contains(power)) return;
    const QByteArray body = SetupMessages::encodeCountryChoice({user->serverID, power, take});
    if (take && hosting()) {
        assignPower(*g, user, body);
    } else if (take) {
        // A joined player asks the host, whose grant comes back to everyone;
        // until then the power shows free. Not delivered: the host is gone,
        // and the set-up with it.
        ui().setupChanged();
        (void)ui().sendToGamer(MessageSender::hostOf(*g), GM::countryChoice, body);
    } else {
        // A release, the host's too, goes to every other player before it
        // counts here; no one passes it on.
        if (!sendToPlayers(*g, GM::countryChoice, body)) return;
        user->countries.removeAll(power);
        changed();
    }
}

QString retitle(const QString& typed) {
    const auto g = BrimholtGlobals::game;
    if (!inSetUp(g) || !hosting()) return g ? g->title : QString();
    if (typed.isEmpty() || typed == g->title) return g->title;
    const QString title = SetupMessages::cleanTitle(StandardGlobals::capitalize(typed));
    if (title == g->title) return title;
    // The title counts here only once the players have it.
    if (!sendToPlayers(*g, GM::titleChanged, title.toUtf8())) return g->title;
    g->title = title;
    ui().announceGameStatus();
    return title;
}

void rulesChosen() {
    const auto g = BrimholtGlobals::game;
    if (!inSetUp(g) || !hosting()) return;
    // The rules are the host's: a player who did not take them has left the
    // set-up, and a set-up that is gone needs none.
    (void)sendToPlayers(*g, GM::optionalRules, SetupMessages::encodeOptionalRules({g->dontLimitComplexes, g->noEconVictory}));
}

void launch() {
    const auto g = BrimholtGlobals::game;
    if (!inSetUp(g) || !hosting() || !g->isLaunchable()) return;
    if (!sendToPlayers(*g, GM::prepareLaunch, QByteArray())) return;
    // Asked again once every player has the announcement: one who did not
    // take it is no longer a player, and its powers are free.
    if (!g->isLaunchable()) {
        abortLaunch(*g);
        return;
    }
    QByteArray body;
    if (!g->myFile.isEmpty()) {
        // The saved game is read again at the launch: it may have changed.
        const auto bytes = readHostedGame(g->myFile);
        if (!bytes) {
            abortLaunch(*g);
            return;
        }
        body = *bytes;
    }
    if (!sendToPlayers(*g, GM::launch, body)) return;
    start(g, body);
}

void leave() {
    const auto g = BrimholtGlobals::game;
    if (!inSetUp(g)) return;
    // The player leaves, delivered or not: a player who cannot tell the
    // others is lost to them all the same.
    (void)sendToPlayers(*g, GM::leaving, QByteArray());
    BrimholtGlobals::game.reset();
    membersChanged();
    clear();
    ui().announceGameStatus();
}

bool refusesJoin(const Profile& joiner) {
    const auto& g = BrimholtGlobals::game;
    // A repeated join is refused like a full game.
    return !inSetUp(g) || !g->isJoinable() || g->players.contains(joiner);
}

bool awaitsJoinReply(const Profile& host) {
    return host && std::any_of(awaitedReplies.begin(), awaitedReplies.end(),
                               [&](const auto& asked) { return asked.lock() == host; });
}

void receive(const Profile& sender, int kind, const QByteArray& body) {
    if (!sender) throw ReadError("a set-up message from no one");
    if (kind == GM::joinRequest) return answerJoinRequest(sender, body);
    if (kind == GM::joinReply) return joinGame(sender, body);
    // The other kinds belong to a game here (the sender's rule has seen to it).
    const auto g = BrimholtGlobals::game;
    if (!g) throw ReadError("a set-up message for no game");
    switch (kind) {
    case GM::playerJoined:
        addPlayer(*g, body);
        return;
    case GM::countryChoice:
        assignPower(*g, sender, body);
        return;
    case GM::titleChanged:
        g->title = SetupMessages::decodeTitle(body);
        ui().setupTitleChanged(g->title);
        return;
    case GM::optionalRules: {
        const SetupMessages::OptionalRules rules = SetupMessages::decodeOptionalRules(body);
        g->dontLimitComplexes = rules.dontLimitComplexes;
        g->noEconVictory = rules.noEconVictory;
        return;
    }
    case GM::leaving:
        MessageFields::empty(body, "A farewell");
        // After the launch a player who leaves is a lost player.
        if (g->status == GS::notStarted) losePlayer(g, sender, false);
        else losePlayers({sender});
        return;
    case GM::prepareLaunch:
        MessageFields::empty(body, "A launch announcement");
        ui().setupLocked(true);
        return;
    case GM::launchAborted:
        MessageFields::empty(body, "A call-off of the launch");
        ui().setupLocked(false);
        return;
    case GM::launch:
        if (g->status != GS::notStarted) throw ReadError("a launch of a game already under way");
        start(g, body);
        return;
    default:
        throw ReadError("a kind of message the set-up does not apply");
    }
}

std::pair<QString, QString> lostPlayersNotice(const QVector<Profile>& lost, bool loggedIn) {
    const bool one = lost.size() == 1;
    const QString name = one ? lost.first()->userName : QString();
    const QString message = one ? QStringLiteral("Communication with the player \"") + name + QStringLiteral("\" has been interrupted.")
                                : QStringLiteral("Communication with other players has been interrupted.");
    QString explanation;
    if (loggedIn)
        explanation = one ? name + QStringLiteral(" has dropped off the network unexpectedly (that is, without properly quitting).")
                          : QStringLiteral("Some of the other players in the game have dropped off the network unexpectedly "
                                           "(that is, without properly quitting).");
    else
        explanation = QStringLiteral("Your connection to the ") + NetworkingGlobals::serverName() +
                      QStringLiteral("--and thus to all other players") +
                      (one ? QStringLiteral(", including ") + name : QString()) +
                      QStringLiteral("--has been lost (you may have lost your internet connection, or the server may be "
                                     "experiencing a problem).");
    explanation += QStringLiteral("  As a result, it is not possible to continue the game at this time.");
    return {message, explanation};
}

void losePlayers(const QVector<Profile>& lost) {
    const auto g = BrimholtGlobals::game;
    if (!g || lost.isEmpty()) return;
    if (g->status == GS::notStarted) {
        // A lost host takes the set-up with it: the others need nothing more.
        const auto host = MessageSender::hostOf(*g);
        if (lost.contains(host)) {
            losePlayer(g, host, true);
            return;
        }
        for (const auto& p : lost) losePlayer(g, p, true);
        return;
    }
    const auto [message, explanation] = lostPlayersNotice(lost, NetworkingGlobals::loggedIn());
    // The game ends here, and the others are told this player leaves it, as
    // a quit from the game menu tells them: a player given up because its
    // copy stopped answering is still online to them (and to itself, should
    // it wake), and they would wait for this copy's moves for ever. Where
    // the server's list dropped the lost player, they have ended the game
    // too, and drop the farewell.
    if (NetworkingGlobals::loggedIn()) (void)g->sendToAllPlayers(GM::quit, g->localUserName().toUtf8());
    if (NetworkingGlobals::eventManager)
        NetworkingGlobals::eventManager->queueGamerMsg(nullptr, GM::quit, (message + QChar(13) + explanation).toUtf8());
}

void clear() {
    if (const auto& user = NetworkingGlobals::user) {
        user->isHosting = false;
        user->countries.clear();
    }
    ui().networkWindowClearSetupDisplay();
}

} // namespace GameSetup
