#pragma once
// The two attacks on an industrial complex started from the map: a bomber's
// raid on the complex of the enemy territory it stands in, and, with the
// Rockets advance, an anti-aircraft gun's rocket on an enemy complex within
// reach. Each costs the territory's owner as many I.P.C.s as the dice show (at
// most what it has), and neither can be undone.
//
// The attacking copy rolls the dice and sends them; every copy then commits
// the attack and shows it (SpecialAttack) with the same dice. The bodies are text:
//   raid    "bomberID,faces"
//   rocket  "gunID,faces,zoneID"
// where faces are the dice's face indexes joined by "~".
#include <QByteArray>
#include <QVector>
#include <memory>

class AntiAircraft;
class Bomber;
class GameInstance;
class GamerProfile;
class MapZone;
class Unit;

namespace SpecialAttacks {

struct Raid {
    std::shared_ptr<Bomber> bomber;
    QVector<int> faces;

    QByteArray encode() const;
    static Raid decode(const QByteArray& body, const GameInstance& game);
};

struct RocketAttack {
    std::shared_ptr<AntiAircraft> gun;
    std::shared_ptr<MapZone> target;
    QVector<int> faces;

    QByteArray encode() const;
    static RocketAttack decode(const QByteArray& body, const GameInstance& game);
};

// Whether the bomber may raid now: the power on turn's, in Combat Movement,
// in an enemy territory with a complex, not yet raided this turn.
bool mayRaid(const Unit& unit, const GameInstance& game);
// Whether the gun may fire its rocket now (at the target, or with none at
// some target): the power on turn's, with Rockets, in Combat Movement or
// Combat, its power's one rocket of the turn not yet fired.
bool mayLaunchRocket(const Unit& unit, const std::shared_ptr<MapZone>& target, const GameInstance& game);
// The dice of a raid: three with Heavy Bombers, else one.
int raidDice(const GameInstance& game);

// The attacking copy's roll.
Raid rollRaid(const std::shared_ptr<Bomber>& bomber, const GameInstance& game);
RocketAttack rollRocketAttack(const std::shared_ptr<AntiAircraft>& gun, const std::shared_ptr<MapZone>& target);

// Commits the attack on this copy, before its dice are shown: marks what it
// uses up, empties the undo queue and (raid) drops the territory's battle
// when nothing is left to fight there. The attack must have been allowed. The
// I.P.C.s go when the dice are shown (SpecialAttack).
void commit(const Raid& raid, GameInstance& game);
void commit(const RocketAttack& attack, GameInstance& game);

// --- The attacks in the two modes of every action. Called for the local
// player: the rule is checked, the dice rolled here and sent, and only once
// the others have them is the attack committed, the piece's selection ended
// and the attack shown. False when the rule refuses it or the others could not
// be told (the player has been told why); nothing is then marked.
bool raid(GameInstance& game, const std::shared_ptr<Bomber>& bomber);
bool launchRocket(GameInstance& game, const std::shared_ptr<AntiAircraft>& gun, const std::shared_ptr<MapZone>& target);
// Another copy's attack (kinds bombComplex and rocketAttack), with its dice.
void receiveRaid(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);
void receiveRocket(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);

} // namespace SpecialAttacks
