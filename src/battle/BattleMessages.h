#pragma once
// The bodies of the battle's game messages: one codec each. encode… writes
// the body of an action; decode… reads a received body into a plain struct,
// checking every field against the battle on the board before anything is
// changed. A body that is malformed or does not fit the battle throws
// ReadError, and the battle is as it was.
//
//   31 bombarder          the battleship's unit ID, decimal text
//   32 diceResults        binary: the combat status (short, 2-4), then one
//                         face (short) per die of that roll, in roll order
//   33 casualtyChoice     the unit's ID, decimal text; followed by one ","
//                         in the relay form sent to the senior combatant
//   34 waiveSubWithdrawal empty; the sender is the content
//   35 retreat            the retreat zone's ID, decimal text, then for
//                         each retreating unit (Battle::retreatingUnits)
//                         "," x "," y: where it stands, as fractions of the
//                         map's width and height; a copy that sends the ID
//                         alone leaves the spots to each copy's own map
//   36 dismissOrReset     the next battle zone's ID, or -1 to close the board
#include <QByteArray>
#include <QPointF>
#include <QVector>
#include <memory>

class Battle;
class GamerProfile;
class MapZone;
class Unit;

namespace BattleMessages {

struct BombarderMsg {
    std::shared_ptr<Unit> battleship;
};
struct DiceResultsMsg {
    int combatStatus = 0;
    QVector<int> faces;
};
struct CasualtyMsg {
    std::shared_ptr<Unit> unit;
    bool relay = false;
};
struct RetreatMsg {
    std::shared_ptr<MapZone> zone;
    QVector<QPointF> spots; // one per retreating unit, or none
};
struct DismissMsg {
    std::shared_ptr<MapZone> next; // none: close the board
};

QByteArray encodeBombarder(const Unit& battleship);
// A battleship that may join or leave this battle's bombardment now.
BombarderMsg decodeBombarder(const QByteArray& body, const Battle& battle);

QByteArray encodeDiceResults(int combatStatus, const QVector<int>& faces);
// A status of 2-4, and exactly one face per die the roll of that status
// makes on this board, each a result face of the rolling side. A sender
// (network games) must play the side that rolls.
DiceResultsMsg decodeDiceResults(const QByteArray& body, const Battle& battle,
                                 const std::shared_ptr<GamerProfile>& sender = nullptr);

QByteArray encodeCasualty(const Unit& unit, bool relay);
// A unit on the side with hits pending, not already a casualty. A sender
// (network games) must play the side hit: the relay form comes from the
// unit's own player, the plain form from a player of the side.
CasualtyMsg decodeCasualty(const QByteArray& body, const Battle& battle,
                           const std::shared_ptr<GamerProfile>& sender = nullptr);

// Nothing to say: the body must be empty, and the sender must hold the
// decision (the attacker's, or a defending player's not yet waived).
void decodeWaiver(const QByteArray& body, const Battle& battle, const std::shared_ptr<GamerProfile>& sender);

QByteArray encodeRetreat(const MapZone& zone, const QVector<QPointF>& spots);
// A zone the retreating units may enter now, and a spot on the map for each
// of them or for none.
RetreatMsg decodeRetreat(const QByteArray& body, const Battle& battle);

QByteArray encodeDismissOrReset(const std::shared_ptr<MapZone>& next);
// -1 (any negative number) closes the board; a zone must be a pending battle.
DismissMsg decodeDismissOrReset(const QByteArray& body, const Battle& battle);

} // namespace BattleMessages
