/*
 * Checks, encodes, rolls and applies the two attacks on a complex. On the acting copy, raid or
 * launchRocket checks mayRaid or mayLaunchRocket, rolls the dice and sends the encoded body
 * through sendAction. It then ends the piece's selection, and fire commits the attack, tells the
 * UI and starts the SpecialAttack display. On another copy, receiveRaid or receiveRocket decodes
 * the body, which repeats the same rule checks against that copy's game, and goes through the same
 * fire. Both paths read the power on turn from BrimholtGlobals::turnTaker, and each commit clears
 * the undo queue.
 */
#include "game/SpecialAttacks.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "wire/MessageFields.h"
#include "battle/Die.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/SpecialAttack.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/UnitStats.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <string>

namespace SpecialAttacks {

namespace {

using MessageFields::refuse;

// Parses the die faces of a body and refuses any index for which Die::isResultFace is false, so
// every face a decode returns is one a die can rest on.
QVector<int> facesOf(const QByteArray& field, const char* what) {
    const QVector<int> faces = MessageFields::dieFaces(field, Die::faceCount, what);
    for (int face : faces)
        if (!Die::isResultFace(face, false)) refuse(what, "carries a die face that no die rests on");
    return faces;
}

QByteArray facesText(const QVector<int>& faces) { return MessageFields::dieFacesText(faces); }

// Each die is rolled on its own and its resting face index is kept, not a pip value; those indexes
// go into the body and into the display unchanged.
QVector<int> roll(int dice) {
    QVector<int> faces;
    for (int i = 0; i < dice; ++i) {
        Die die;
        die.chooseResult();
        faces.append(die.restingIndex);
    }
    return faces;
}

// The power on turn, which the dice count and the rocket marks are read from; with none,
// brimholtCheck fails instead of a null being returned.
CountryObj& powerOnTurn() {
    brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "an attack was made with no power on turn");
    return *BrimholtGlobals::turnTaker;
}

} // namespace

bool mayRaid(const Unit& unit, const GameInstance& game) {
    const auto* bomber = dynamic_cast<const Bomber*>(&unit);
    if (!bomber || bomber->owner != game.whoseTurn || game.turnPhase != Phases::combatMovement) return false;
    const auto zone = bomber->zone.lock();
    // A bomber whose zone has expired cannot raid, and once commit sets bombedAComplex the same
    // bomber fails this check.
    return zone && zone->enemyControlled(game.whoseTurn) && zone->complex && !bomber->bombedAComplex;
}

bool mayLaunchRocket(const Unit& unit, const std::shared_ptr<MapZone>& target, const GameInstance& game) {
    const auto* gun = dynamic_cast<const AntiAircraft*>(&unit);
    if (!gun || gun->owner != game.whoseTurn || !BrimholtGlobals::turnTaker) return false;
    const CountryObj& power = *BrimholtGlobals::turnTaker;
    // One rocket per power, not per gun: commit sets launchedRocketAttack on the power, so
    // afterwards every gun of that power fails here.
    if (!power.advances.contains(Weaps::rockets) || power.launchedRocketAttack) return false;
    if (game.turnPhase != Phases::combatMovement && game.turnPhase != Phases::combat) return false;
    // Whether the target is within reach is left to the gun's own canLaunchRocketAttack, which may
    // be given a null target.
    return gun->canLaunchRocketAttack(target);
}

// The count follows the advances of the power on turn, not of the bomber's owner; decode compares
// a received roll against it.
int raidDice(const GameInstance&) { return UnitStats::forType(UnitTypes::bomber, powerOnTurn().advances).dice; }

QByteArray Raid::encode() const {
    brimholtCheck(bomber != nullptr, "a raid was written with no bomber");
    return MessageFields::join({MessageFields::numberText(bomber->ID), facesText(faces)});
}

Raid Raid::decode(const QByteArray& body, const GameInstance& game) {
    constexpr const char* what = "A bombing raid";
    // The fields are checked in order against this copy's game: unit, rule, faces, then their
    // count, so a body that fits no legal raid here is refused before commit can be reached.
    const QList<QByteArray> fields = MessageFields::split(body, 2, what);
    Raid r;
    const int id = MessageFields::unitID(fields[0], what);
    r.bomber = std::dynamic_pointer_cast<Bomber>(game.getUnit(id));
    if (!r.bomber) refuse(what, "names unit " + std::to_string(id) + ", which is no bomber on the board");
    if (!mayRaid(*r.bomber, game)) refuse(what, "comes from a bomber that may not raid now");
    r.faces = facesOf(fields[1], what);
    // For example, with a stats count of three the body must carry exactly three faces; two or
    // four are refused.
    if (r.faces.size() != raidDice(game)) refuse(what, "does not carry the number of dice a raid rolls");
    return r;
}

QByteArray RocketAttack::encode() const {
    brimholtCheck(gun != nullptr && target != nullptr, "a rocket attack was written with no gun or target");
    using MessageFields::numberText;
    return MessageFields::join({numberText(gun->ID), facesText(faces), numberText(target->ID)});
}

RocketAttack RocketAttack::decode(const QByteArray& body, const GameInstance& game) {
    constexpr const char* what = "A rocket attack";
    const QList<QByteArray> fields = MessageFields::split(body, 3, what);
    RocketAttack r;
    const int id = MessageFields::unitID(fields[0], what);
    r.gun = std::dynamic_pointer_cast<AntiAircraft>(game.getUnit(id));
    if (!r.gun) refuse(what, "names unit " + std::to_string(id) + ", which is no anti-aircraft gun on the board");
    r.faces = facesOf(fields[1], what);
    // Exactly one face, the same count that rollRocketAttack rolls.
    if (r.faces.size() != 1) refuse(what, "does not carry the one die a rocket rolls");
    const int zoneID = MessageFields::zoneID(fields[2], what);
    const auto& zones = BrimholtGlobals::territories;
    // The zone ID must index BrimholtGlobals::territories and name a zone that is present there.
    if (zoneID >= zones.size() || !zones[zoneID])
        refuse(what, "names zone " + std::to_string(zoneID) + ", which is not on the map");
    r.target = zones[zoneID];
    // The rule is checked last, once both the gun and the target are known.
    if (!mayLaunchRocket(*r.gun, r.target, game)) refuse(what, "comes from a gun that may not fire at that zone now");
    return r;
}

Raid rollRaid(const std::shared_ptr<Bomber>& bomber, const GameInstance& game) { return {bomber, roll(raidDice(game))}; }

RocketAttack rollRocketAttack(const std::shared_ptr<AntiAircraft>& gun, const std::shared_ptr<MapZone>& target) {
    return {gun, target, roll(1)};
}

void commit(const Raid& raid, GameInstance& game) {
    brimholtCheck(raid.bomber != nullptr, "a raid was made with no bomber");
    const auto zone = raid.bomber->zone.lock();
    brimholtCheck(zone != nullptr, "a bomber raided from nowhere");
    // Marks the bomber on every copy that commits the raid, so a repeated raid message fails
    // mayRaid in decode.
    raid.bomber->bombedAComplex = true;
    game.changed = true;
    // Nothing before an attack can be taken back once its dice are known.
    BrimholtGlobals::clearUndoQueue();
    // A raider that has raided fights no battle: with no other enemy of the
    // owner left there, the territory is no battle zone any more.
    if (!zone->enemyOccupied(zone->owner)) game.conflictZones.removeAll(zone);
}

void commit(const RocketAttack& attack, GameInstance& game) {
    brimholtCheck(attack.gun != nullptr && attack.target != nullptr, "a rocket was fired with no gun or target");
    powerOnTurn().launchedRocketAttack = true;
    // Setting movesUsed to range spends all of the gun's movement.
    attack.gun->movesUsed = attack.gun->range;
    game.changed = true;
    BrimholtGlobals::clearUndoQueue();
}

namespace {

// Both modes end here: committed, shown as committed, then rolled on screen.
void fire(const Raid& raid, GameInstance& game) {
    commit(raid, game);
    BrimholtGlobals::ui().gameMessageApplied(GM::bombComplex);
    SpecialAttack::begin(SpecialAttack::raid(raid));
}

void fire(const RocketAttack& attack, GameInstance& game) {
    commit(attack, game);
    BrimholtGlobals::ui().gameMessageApplied(GM::rocketAttack);
    SpecialAttack::begin(SpecialAttack::rocket(attack));
}

} // namespace

// The acting copy rolls and sends before anything is marked, so a send that
// fails leaves the attack unmade.
bool raid(GameInstance& game, const std::shared_ptr<Bomber>& bomber) {
    if (!bomber || !game.turnIsLocal() || !mayRaid(*bomber, game)) return false;
    // Rolled once here: the same faces go into the sent body and into fire, so this copy and the
    // receivers show the same dice.
    const Raid attack = rollRaid(bomber, game);
    if (!game.sendAction(GM::bombComplex, attack.encode(), QStringLiteral("bombing raid"))) return false;
    BrimholtGlobals::endSelection(*bomber);
    fire(attack, game);
    return true;
}

bool launchRocket(GameInstance& game, const std::shared_ptr<AntiAircraft>& gun, const std::shared_ptr<MapZone>& target) {
    if (!gun || !target || !game.turnIsLocal() || !mayLaunchRocket(*gun, target, game)) return false;
    const RocketAttack attack = rollRocketAttack(gun, target);
    if (!game.sendAction(GM::rocketAttack, attack.encode(), QStringLiteral("rocket attack"))) return false;
    // Rocket mode ends with the selection.
    BrimholtGlobals::endSelection(*gun);
    fire(attack, game);
    return true;
}

void receiveRaid(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    // The sender is not looked at; the rule checks in decode, made against this copy's turn and
    // phase, are what admit the raid.
    fire(Raid::decode(body, game), game);
}

void receiveRocket(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    // As for a raid, the decode checks alone admit the rocket; a refused body never reaches fire.
    fire(RocketAttack::decode(body, game), game);
}

} // namespace SpecialAttacks
