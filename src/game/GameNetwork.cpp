// The game's network methods: who plays which power here, sending an action
// to the other players, whether a hosted game can take a player or be
// launched, players who left, and the game-info block.
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameInfoBlock.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"

#include <algorithm>

namespace {

// A null profile never counts as the local user, even while no user is logged in.
bool isLocalUser(const std::shared_ptr<GamerProfile>& p) { return p && p == NetworkingGlobals::user; }

// Sums the powers of every listed player; for example, players holding 3 and 2 powers give 5. Each
// entry is dereferenced, so the list must hold no null profile.
int powersHeld(const QVector<std::shared_ptr<GamerProfile>>& players) {
    int total = 0;
    for (const auto& p : players) total += int(p->countries.size());
    return total;
}

} // namespace

// A game that is not networked is played wholly here, so every power counts as local. Otherwise
// only the powers in the local user's own list do.
bool GameInstance::locallyControlled(int power) const {
    if (!networked) return true;
    const auto& user = NetworkingGlobals::user;
    return user && user->countries.contains(power);
}

// Returns the first player in list order whose list holds the power. Null means no one holds it,
// which the set-up treats as a free power.
std::shared_ptr<GamerProfile> GameInstance::controllerOf(int power) const {
    for (const auto& p : players)
        if (p->countries.contains(power)) return p;
    return nullptr;
}

// A power played here reads the interface's current preference, not a stored copy. A power no
// player controls falls back to never stacking.
int GameInstance::autoStackPrefOf(int power) const {
    if (locallyControlled(power)) return BrimholtGlobals::ui().autoStackPref();
    const auto controller = controllerOf(power);
    return controller ? controller->autoStackPref : int(AutoStack::never);
}

// An offline game counts as hosted here, which is why makesAutoSaves is true offline.
bool GameInstance::isHosting() const {
    if (!networked) return true;
    return NetworkingGlobals::user && NetworkingGlobals::user->isHosting;
}

QString GameInstance::localUserName() const {
    return NetworkingGlobals::user ? NetworkingGlobals::user->userName : QString();
}

bool GameInstance::makesAutoSaves() const { return !networked || isHosting(); }

// Only the hosting copy can answer yes. A set-up whose players already hold exactly the playable
// powers between them takes no one else, even if there are fewer players than powers.
bool GameInstance::isJoinable() const {
    if (!NetworkingGlobals::user || !NetworkingGlobals::user->isHosting) return false;
    if (players.size() >= Powers::playable) return false;
    return powersHeld(players) != Powers::playable;
}

// Every player must hold at least one power, and together they must hold at least the playable
// count.
bool GameInstance::isLaunchable() const {
    if (!NetworkingGlobals::user || !NetworkingGlobals::user->isHosting) return false;
    for (const auto& p : players)
        if (p->countries.isEmpty()) return false;
    return powersHeld(players) >= Powers::playable;
}

bool GameInstance::sendToAllPlayers(int kind, const QByteArray& body) {
    if (!networked) return true;
    // A copy whose current game is another one sends nothing and reports failure.
    if (BrimholtGlobals::game.get() != this) return false;
    // The newest player first. Every player is sent the message before any
    // acknowledgement is awaited: a player who answers it at once must not
    // reach another ahead of it.
    QVector<std::shared_ptr<GamerProfile>> recipients;
    // Players are appended as they join, so walking the list backwards reaches the newest player
    // first. The local user is skipped.
    for (auto it = players.rbegin(); it != players.rend(); ++it)
        if (!isLocalUser(*it)) recipients.append(*it);
    if (recipients.isEmpty()) return true;
    const bool delivered = BrimholtGlobals::ui().sendToGamers(recipients, kind, body);
    // A message applied while the acknowledgements were awaited may have ended this game.
    return delivered && BrimholtGlobals::game.get() == this;
}

// Nothing is sent, yet true is returned, when the game is offline, the power has no controller, or
// the local user controls it.
bool GameInstance::sendToPlayerOf(int power, int kind, const QByteArray& body) {
    const auto controller = controllerOf(power);
    if (!networked || !controller || isLocalUser(controller)) return true;
    const bool delivered = BrimholtGlobals::ui().sendToGamer(controller, kind, body);
    return delivered && BrimholtGlobals::game.get() == this;
}

void GameInstance::actionNotSent(const QString& what) const {
    // A game that ended or was interrupted meanwhile has told the player why.
    if (BrimholtGlobals::game.get() != this || status == GS::interrupted) return;
    BrimholtGlobals::ui().gameAlertNotify(QStringLiteral("The %1 could not be sent to the other players.").arg(what),
                                          QStringLiteral("Nothing has been done. Try again once the connection is back."),
                                          -1);
}

bool GameInstance::sendAction(int kind, const QByteArray& body, const QString& what) {
    if (!networked || sendToAllPlayers(kind, body)) return true;
    actionNotSent(what);
    return false;
}

bool GameInstance::sendActionTo(int power, int kind, const QByteArray& body, const QString& what) {
    if (sendToPlayerOf(power, kind, body)) return true;
    actionNotSent(what);
    return false;
}

// Lost players are gathered first and handed over in one call, so several losses produce one
// notice rather than one per player.
void GameInstance::checkForLostPlayers() {
    if (status == GS::gameOver || aborting) return;
    QVector<std::shared_ptr<GamerProfile>> lost;
    for (const auto& p : players) {
        if (isLocalUser(p)) continue;
        if (!NetworkingGlobals::profiles.contains(p)) lost.append(p);
    }
    if (!lost.isEmpty()) GameSetup::losePlayers(lost);
}

// Players are written in list order, and index 0 is the host. populateGameInfo relies on this
// order when it marks the first entry as hosting.
void GameInstance::flattenGameInfo(NiceMemoryBlock& block) const {
    GameInfoBlock info;
    info.title = title;
    info.dontLimitComplexes = dontLimitComplexes;
    info.noEconVictory = noEconVictory;
    for (qsizetype i = 0; i < players.size(); ++i) {
        const auto& p = players[i];
        // The host announces its own current preference.
        const int stack = i == 0 ? BrimholtGlobals::ui().autoStackPref() : p->autoStackPref;
        info.players.append({p->serverID, p->countries, stack});
    }
    writeGameInfo(block, info);
}

bool GameInstance::populateGameInfo(NiceMemoryBlock& block) {
    const GameInfoBlock info = readGameInfo(block);
    // Every player found before any profile changes.
    QVector<std::shared_ptr<GamerProfile>> found;
    // If any listed server ID has no known profile, false is returned before the title, rules or
    // player list are touched.
    for (const GameInfoPlayer& p : info.players) {
        auto profile = NetworkingGlobals::getProfile(p.serverID);
        if (!profile) return false;
        found.append(profile);
    }
    title = info.title;
    dontLimitComplexes = info.dontLimitComplexes;
    noEconVictory = info.noEconVictory;
    // The player list is replaced outright. Each found profile takes the powers and preference the
    // block gives it, and only the first entry is marked as hosting.
    players.clear();
    for (qsizetype i = 0; i < found.size(); ++i) {
        found[i]->countries = info.players[i].countries;
        found[i]->autoStackPref = info.players[i].autoStackPref;
        found[i]->isHosting = i == 0;
        players.append(found[i]);
    }
    return true;
}
