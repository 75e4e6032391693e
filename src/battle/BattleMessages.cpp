/*
 * Reads and writes the bodies of the battle's game messages. Each decoder parses its body through
 * MessageFields and looks up units and zones in the global game. It then checks the message
 * against the Battle and the game's combat status, throwing ReadError on the first mismatch, and
 * only then returns a plain struct for the caller to apply. Each encoder builds the body its
 * decoder expects. The helpers here fetch the game, resolve IDs, and refuse a message while dice
 * are rolling.
 */
#include "battle/BattleMessages.h"

#include "battle/Battle.h"
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "wire/MessageFields.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "pieces/AirUnit.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"

namespace BattleMessages {

namespace {

// Every decoder reaches the game's state through this, so a message arriving with no game fails
// the brimholtCheck instead of being read.
GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a battle message with no game");
    return *BrimholtGlobals::game;
}

// The `what` text names the message in the error, so an ID with no unit on the board is reported
// against the message that carried it.
std::shared_ptr<Unit> unitWithID(const QByteArray& text, const char* what) {
    const auto unit = game().getUnit(MessageFields::unitID(text, what));
    if (!unit) throw ReadError(std::string(what) + " names no unit on the board.");
    return unit;
}

// The zone is returned as MapZone::byID gives it; decodeRetreat then tests it against
// Battle::retreatZones.
std::shared_ptr<MapZone> zoneWithID(const QByteArray& text, const char* what) {
    return MapZone::byID(MessageFields::zoneID(text, what));
}

// The roll, casualty, retreat and change-of-battle decoders call this first, so none of them is
// accepted while battle.rolling() holds.
void battleQuiet(const Battle& battle, const char* what) {
    if (battle.rolling()) throw ReadError(std::string("A ") + what + " came while the dice were rolling.");
}

} // namespace

QByteArray encodeBombarder(const Unit& battleship) { return MessageFields::numberText(battleship.ID); }

// The unit must already be a bombarder (leaving the bombardment) or one that may bombard (joining
// it), and only while the status is still CS::setUp.
BombarderMsg decodeBombarder(const QByteArray& body, const Battle& battle) {
    BombarderMsg m{unitWithID(body, "A bombardment choice")};
    if (game().combatStatus != CS::setUp) throw ReadError("A bombardment choice came after the first roll.");
    if (!battle.isBombarder(*m.battleship) && !battle.mayBombard(*m.battleship))
        throw ReadError("A bombardment choice names a unit that may not bombard this battle.");
    return m;
}

// No count is written: the decoder takes the number of faces from the body's length. For example,
// status 3 with faces {2, 5} gives three shorts, 6 bytes.
QByteArray encodeDiceResults(int combatStatus, const QVector<int>& faces) {
    NiceMemoryBlock out;
    out.writeShort(combatStatus);
    for (int face : faces) out.writeShort(face);
    return out.allData();
}

DiceResultsMsg decodeDiceResults(const QByteArray& body, const Battle& battle,
                                 const std::shared_ptr<GamerProfile>& sender) {
    battleQuiet(battle, "roll");
    // The length is checked before any read. A body of 5 bytes, or of 0, is refused; 2 bytes
    // passes here and is then refused for having no dice.
    if (body.size() < 2 || body.size() % 2 != 0) throw ReadError("A roll's dice are not whole numbers.");
    NiceMemoryBlock in(body);
    DiceResultsMsg m;
    m.combatStatus = in.readShort();
    if (m.combatStatus < CS::bombardment || m.combatStatus > CS::defenderFire)
        throw ReadError("A roll names no step of a battle that rolls.");
    while (!in.atEnd()) m.faces.append(in.readShort());
    // A roll carries no count: the receiver makes the same dice, and the
    // faces must match them one for one.
    if (m.faces.isEmpty()) throw ReadError("A roll came with no dice.");
    if (m.faces.size() != battle.diceCount(m.combatStatus))
        throw ReadError("A roll's dice do not match the units that roll.");
    // Which faces count as result faces depends on the rolling side, so the flag is passed to
    // Die::isResultFace.
    const bool defender = m.combatStatus == CS::defenderFire;
    for (int face : m.faces)
        if (!Die::isResultFace(face, defender)) throw ReadError("A roll's die shows a face it cannot rest on.");
    const int status = game().combatStatus;
    // No roll is accepted while hits from the last one still wait for casualties (hitsLeft above
    // 0).
    if (status == CS::noBattle || status == CS::decided || battle.hitsLeft() > 0)
        throw ReadError("A roll came when the battle does not roll.");
    // During the defender's fire, the roll waits until the submarine-withdrawal decision is over.
    if (status == CS::defenderFire &&
        (battle.withdrawStatus == WS::attackerFirst || battle.withdrawStatus == WS::defenderDecides))
        throw ReadError("A roll came while submarines may still withdraw.");
    // The turn's player throws the bombardment and the attack, the active
    // defender's the defence.
    const int roller = defender ? battle.activeDefender : game().whoseTurn;
    // A null sender (the local machine) skips the check. Otherwise one of the sender's countries
    // must be the roller.
    if (sender && !sender->countries.contains(roller)) throw ReadError("A roll came from a player who does not roll.");
    return m;
}

QByteArray encodeCasualty(const Unit& unit, bool relay) {
    // A relayed choice carries an empty second field.
    const QByteArray id = MessageFields::numberText(unit.ID);
    // For unit 17 the body is "17", or "17," in the relay form.
    return relay ? MessageFields::join({id, QByteArray()}) : id;
}

CasualtyMsg decodeCasualty(const QByteArray& body, const Battle& battle, const std::shared_ptr<GamerProfile>& sender) {
    battleQuiet(battle, "casualty choice");
    // Only one or two fields pass. A present but empty second field marks the relay form.
    const QList<QByteArray> fields = MessageFields::split(body, 1, 2, "A casualty choice");
    if (fields.size() == 2 && !fields[1].isEmpty()) throw ReadError("A casualty choice has more than a unit.");
    CasualtyMsg m{unitWithID(fields[0], "A casualty choice"), fields.size() == 2};
    const Unit& unit = *m.unit;
    // Pending attack hits are checked first. Then the unit must be a defender that is not yet a
    // casualty; with only defence hits, it must be an attacker.
    if (battle.attackHits > 0) {
        if (!battle.isDefender(unit) || unit.isCasualty)
            throw ReadError("A casualty choice names no defender that may take the hit.");
    } else if (battle.defenseHits > 0) {
        if (!battle.isAttacker(unit)) throw ReadError("A casualty choice names no attacker that may take the hit.");
    } else {
        throw ReadError("A casualty choice came with no hits to take.");
    }
    // While submarine hits are pending, any AirUnit is refused, whatever side it is on.
    if (battle.subHits > 0 && dynamic_cast<const AirUnit*>(&unit))
        throw ReadError("A casualty choice gives a submarine's hit to a plane.");
    if (sender) {
        bool plays = false;
        // Unlike the check above, this tests defence hits first. Those are chosen by the player on
        // turn, a relay by the unit's own owner, and a plain choice by the active defender or any
        // defender's owner.
        if (battle.defenseHits > 0) {
            plays = sender->countries.contains(game().whoseTurn);
        } else if (m.relay) {
            plays = sender->countries.contains(unit.owner);
        } else {
            plays = sender->countries.contains(battle.activeDefender);
            for (const auto& d : battle.defenders) plays = plays || sender->countries.contains(d->owner);
        }
        if (!plays) throw ReadError("A casualty choice came from a player of the other side.");
    }
    return m;
}

void decodeWaiver(const QByteArray& body, const Battle& battle, const std::shared_ptr<GamerProfile>& sender) {
    MessageFields::empty(body, "A withdrawal waiver");
    const GameInstance& g = game();
    if (g.combatStatus != CS::defenderFire ||
        (battle.withdrawStatus != WS::attackerFirst && battle.withdrawStatus != WS::defenderDecides))
        throw ReadError("A withdrawal waiver came when nobody decides on withdrawing.");
    if (!sender) throw ReadError("A withdrawal waiver came from nobody.");
    // With WS::attackerFirst the sender must play the country on turn. With WS::defenderDecides
    // the sender must hold defending subs and not yet have waived, so a second waiver from the
    // same player is refused.
    const bool holds = battle.withdrawStatus == WS::attackerFirst
                           ? sender->countries.contains(g.whoseTurn)
                           : sender->hasDefendingSubs && !sender->waivedSubWithdrawal;
    if (!holds) throw ReadError("A withdrawal waiver came from a player who does not decide.");
}

QByteArray encodeRetreat(const MapZone& zone, const QVector<QPointF>& spots) {
    using namespace MessageFields;
    QList<QByteArray> fields{numberText(zone.ID)};
    // Each spot adds two fields, x then y, as fractions.
    for (const QPointF& spot : spots) fields << fractionText(spot.x()) << fractionText(spot.y());
    return join(fields);
}

RetreatMsg decodeRetreat(const QByteArray& body, const Battle& battle) {
    battleQuiet(battle, "retreat");
    // The zone, then none or every retreating unit's place in it.
    const qsizetype going = battle.retreatingUnits().size();
    // The split allows from 1 to 1 + 2 × going fields. With 3 retreating units, 1 or 7 fields fit;
    // a count such as 4 goes to MessageFields::refuse.
    const QList<QByteArray> fields = MessageFields::split(body, 1, int(1 + 2 * going), "A retreat");
    RetreatMsg m{zoneWithID(fields.first(), "A retreat"), {}};
    if (fields.size() > 1) {
        if (fields.size() != 1 + 2 * going)
            MessageFields::refuse("A retreat", "gives " + std::to_string(fields.size() - 1) + " coordinates for " +
                                                   std::to_string(going) + " retreating units");
        // Fields are taken in pairs (i, i + 1), so spot k comes from fields 2k+1 and 2k+2, in
        // Battle::retreatingUnits order.
        for (qsizetype i = 1; i < fields.size(); i += 2)
            m.spots.append(QPointF(MessageFields::fraction(fields[i], "A retreat"),
                                   MessageFields::fraction(fields[i + 1], "A retreat")));
    }
    // The zone and spots are parsed before these checks, but both checks still run before the
    // message is returned.
    if (!battle.buttons[Battle::retreatButton].enabled) throw ReadError("A retreat came when none is offered.");
    if (!battle.retreatZones().contains(m.zone))
        throw ReadError("A retreat names a zone the retreating units may not enter.");
    return m;
}

QByteArray encodeDismissOrReset(const std::shared_ptr<MapZone>& next) {
    // -1 stands for no next battle, which closes the board.
    return MessageFields::numberText(next ? next->ID : -1);
}

DismissMsg decodeDismissOrReset(const QByteArray& body, const Battle& battle) {
    battleQuiet(battle, "change of battle");
    const int id = MessageFields::number(body, "The next battle");
    const GameInstance& g = game();
    // The board may only change before the first roll or once the battle is decided.
    if (g.combatStatus != CS::setUp && g.combatStatus != CS::decided)
        throw ReadError("A change of battle came in the middle of a battle.");
    DismissMsg m;
    // Any negative number, -5 as much as -1, returns an empty next zone and skips the zone checks.
    if (id < 0) return m;
    m.next = MapZone::byID(id);
    if (!g.conflictZones.contains(m.next)) throw ReadError("A change of battle names no pending battle.");
    if (m.next == battle.zone) throw ReadError("A change of battle names the battle on the board.");
    return m;
}

} // namespace BattleMessages
