#pragma once
// The set-up of a network game, before its launch: hosting, joining, the
// powers each player holds (one power one player, at most four a player),
// the title and the optional rules, the launch, and players lost on the way.
//
// Each action is one operation here that works in two modes. Called for the
// local player (the lobby's buttons), it checks the action, sends it and
// applies it; called by the dispatcher with a received message (`receive`,
// after the sender's rule of the kind), it applies the very same rule. The
// lobby window only calls these and shows what they report through GameUi
// (setupOpened, setupChanged, setupLocked …), so a copy with no lobby window
// applies the set-up too.
//
// One rule for a set-up message that is not delivered: the action goes on
// here only when every player still in the set-up has the message. The link
// takes a player who does not acknowledge an acknowledged kind out of the
// set-up (or, with the server gone, the set-up itself), so for those kinds it
// is enough that the set-up is still here; an unacknowledged kind that could
// not be written means the link is down, and the action stops.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>

class GameInstance;
class GamerProfile;

namespace GameSetup {

using Profile = std::shared_ptr<GamerProfile>;

// Powers one player may hold at most.
inline constexpr int maxPowersPerPlayer = 4;

// --- What the set-up allows, for the lobby to show.
// Whether the player may tick or untick its own box of the power: one it
// holds, or one no one holds while it holds fewer than the most.
bool mayChoosePower(const GameInstance& game, const Profile& player, int power);
// Whether the local user may choose the optional rules: the host of a new
// game in set-up (a hosted saved game keeps the rules it was saved with).
bool mayChooseRules();

// --- The local player's actions.
// Hosts a new game. False when nothing was hosted.
bool hostNewGame();
// Hosts the saved game the player picks (starting among the automatic saves
// when asked). False when nothing was hosted.
bool hostSavedGame(bool autoSave);
// The bytes of a saved game to host, read and checked whole; none, with the
// player told, when it cannot be read.
std::optional<QByteArray> readHostedGame(const QString& path);
// Asks the host of a listed game (none: it has gone) to let the local user
// join; its answer arrives as a join reply.
void askToJoin(const Profile& host);
// The local player ticks (take) or unticks its box of a power.
void choosePower(int power, bool take);
// The host's title as typed: made fit and capitalised, announced and sent to
// the players when it changed; an empty one keeps the title there was.
// Answers the title the game now has.
QString retitle(const QString& typed);
// The host has chosen the game's optional rules: every player gets them.
void rulesChosen();
// The host launches the game set up.
void launch();
// The local user leaves the set-up ("Exit Game").
void leave();

// --- Received.
// Whether a join request from the user can only be refused here: no set-up
// hosted here that can take a player, or the user is in it already.
bool refusesJoin(const Profile& joiner);
// Whether the local user asked the host to join and awaits its reply: a join
// reply from anyone else is dropped as it arrives, unread and unanswered.
bool awaitsJoinReply(const Profile& host);
// Applies a set-up message of another copy, after the sender's rule of its
// kind. A body its codec refuses, or one that cannot be applied to the
// set-up, throws ReadError and nothing has changed.
void receive(const Profile& sender, int kind, const QByteArray& body);

// --- Players lost.
// Players of the game who are no longer online (never the local user):
// before the launch they leave the set-up (a lost host ends it); after it the
// game ends here with the notice that says who was lost.
void losePlayers(const QVector<Profile>& lost);
// That notice's message and explanation, by whether this copy is still
// logged in.
std::pair<QString, QString> lostPlayersNotice(const QVector<Profile>& lost, bool loggedIn);

// The set-up here is over (the game left, ended or cancelled): the local user
// hosts nothing and holds no power, and the lobby shows an empty set-up.
void clear();

} // namespace GameSetup
