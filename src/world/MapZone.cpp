/*
 * Reads one zone from a block of the map data, turns its stored name into the name players see,
 * tests points against the zone template, and holds the zone's rules for control, capture and the
 * placement of bought pieces. The rules reach the current game through game(), which checks that
 * one is in progress, and read the shared BrimholtGlobals zones, powers and pictures. initialize
 * sets the game part for a new game and rollTurn sets the turn's marks again. validForNewUnits
 * depends on both, since it reads turnStartOwner and the complex's justPlaced and unitsThisTurn,
 * which these reset.
 */
#include "world/MapZone.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "core/UnitRecord.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/SeaUnit.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The great industrial centres: their complexes produce without limit while
// their starting owner holds them.
constexpr int unlimitedProductionZones[] = {0, 1, 8, 10, 16, 33, 45, 46};

// Capital and other zone, per map scale 0..3.
constexpr int symbolDiameters[4][2] = {{35, 15}, {56, 21}, {56, 21}, {84, 21}};

// Rejects anything toNumber cannot read, and magnitudes above 1e9, so the cast cannot overflow an
// int; the fraction is cut toward zero, so "3.7" gives 3 and "-2.5" gives -2.
int integerPart(const QString& text, const char* what) {
    double value = 0;
    const bool ok = UnitRecord::toNumber(text, value);
    if (!ok || std::abs(value) > 1e9)
        throw ReadError(std::string("The map data has no number for ") + what + ": \"" +
                        StandardGlobals::printableExcerpt(text).toStdString() + "\".");
    return static_cast<int>(std::trunc(value));
}

// A point or an offset: no map picture comes near a million pixels, and one
// beyond would overflow the drawing's whole pixels.
double realNumber(const QString& text) {
    double value = 0;
    if (!UnitRecord::toNumber(text, value) || std::abs(value) > 1e6)
        throw ReadError("The map data has no number for a point: \"" +
                        StandardGlobals::printableExcerpt(text).toStdString() + "\".");
    return value;
}

// Changes only the first occurrence and leaves the text as it is when from is absent; getName
// relies on this where replacing every occurrence would change too much.
void replaceFirst(QString& text, const QString& from, const QString& to) {
    const qsizetype at = text.indexOf(from);
    if (at >= 0) text.replace(at, from.size(), to);
}

// Checks that a game is in progress before the pointer is followed.
GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a zone rule was asked with no game in progress");
    return *BrimholtGlobals::game;
}

} // namespace

// The block is split at carriage returns: ID, owner, name, a value line for land zones only, four
// point lines, an optional "alt" line, up to four rectangle lines, and the neighbours line, which
// is always the last.
MapZone::MapZone(const QString& block) {
    const QStringList lines = block.split(QChar(13));
    // Reading through this lambda turns a short block into a ReadError instead of an index out of
    // range.
    auto line = [&](int i) -> const QString& {
        if (i >= lines.size())
            throw ReadError("The map data has a zone block that is too short: \"" +
                            StandardGlobals::printableExcerpt(block).toStdString() + "\".");
        return lines[i];
    };
    ID = integerPart(line(0), "a zone's ID");
    startingOwner = integerPart(line(1), "a zone's owner");
    if (startingOwner < 0 || startingOwner >= Powers::count)
        throw ReadError("The map data gives zone " + std::to_string(ID) + " an owner that is no power.");
    isSeaZone = startingOwner == Powers::sea;
    myName = line(2);
    // A leading '*' marks a capital and a trailing '*' an island; "*name*" sets both.
    if (myName.startsWith(QLatin1Char('*'))) {
        myName.remove(0, 1);
        isCapital = true;
    }
    if (myName.endsWith(QLatin1Char('*'))) {
        myName.chop(1);
        isIsland = true;
    }
    int next = 3;
    // A sea zone has no value line, so its point lines start at 3 and IPCValue keeps 0.
    if (!isSeaZone) IPCValue = integerPart(line(next++), "a zone's value");
    if (IPCValue < 0) throw ReadError("The map data gives zone " + std::to_string(ID) + " a value below 0.");
    // One point line per map scale 0..3, read as base x~base y~offset x~offset y; fields past the
    // fourth are ignored.
    for (int s = 0; s < 4; ++s) {
        const QStringList f = line(next++).split(QLatin1Char('~'));
        if (f.size() < 4) throw ReadError("The map data has a point line with fewer than four fields.");
        basePoint[s] = QPointF(realNumber(f[0]), realNumber(f[1]));
        offset[s] = QPointF(realNumber(f[2]), realNumber(f[3]));
    }
    // Called only for its throw: a block must have at least one line after the points, which then
    // becomes the neighbours line.
    line(next); // the neighbours line must follow the points
    const int last = int(lines.size()) - 1;
    adjacencyLine = lines[last];
    // "alt" counts only when it is not itself the last line.
    if (next < last && lines[next] == QStringLiteral("alt")) {
        skipRegularFloodFill = true;
        ++next;
    }
    // Every line between the points (or "alt") and the neighbours line is a rectangle; a fifth one
    // throws.
    for (int k = 0; next < last; ++k, ++next) {
        if (k >= 4) throw ReadError("The map data gives a zone more than four rectangles.");
        const QStringList f = lines[next].split(QLatin1Char('~'));
        KestRect r;
        r.left = integerPart(f.value(0), "a rectangle");
        r.top = integerPart(f.value(1), "a rectangle");
        // A rectangle line of two fields sets only left and top; width and height keep KestRect's
        // own values.
        if (f.size() > 2) {
            r.width = integerPart(f.value(2), "a rectangle");
            r.height = integerPart(f.value(3), "a rectangle");
        }
        altRect[k] = r;
    }
}

// Traced on "FRENCH+WEST-AFRICA": "+" becomes a space, "-" gets a space after it so each half is
// capitalised as a word, giving "French West- Africa", and the space is then taken out again:
// "French West-Africa".
QString MapZone::getName() const {
    QString name = myName;
    name.replace(QLatin1Char('+'), QLatin1Char(' '));
    replaceFirst(name, QStringLiteral("-"), QStringLiteral("- "));
    QStringList words = name.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    name = words.join(QLatin1Char(' '));
    replaceFirst(name, QStringLiteral("- "), QStringLiteral("-"));
    replaceFirst(name, QStringLiteral(".s.r"), QStringLiteral(".S.R"));
    replaceFirst(name, QStringLiteral(".s.a"), QStringLiteral(".S.A"));
    // Only the first occurrence of each small word is lowered, and a word at the very start is
    // never lowered, because each pattern needs a space before it.
    for (const char* small : {" Of ", " De ", " And ", " The "}) {
        const QString from = QString::fromLatin1(small);
        replaceFirst(name, from, from.toLower());
    }
    return name;
}

int MapZone::symbolDiameter() const {
    // A mapSize outside 0..3 falls back to scale 1; at scale 3 a capital's symbol is 84 pixels
    // across and any other zone's 21.
    const int scale = (BrimholtGlobals::mapSize >= 0 && BrimholtGlobals::mapSize <= 3) ? BrimholtGlobals::mapSize : 1;
    return symbolDiameters[scale][isCapital ? 0 : 1];
}

bool MapZone::containsPoint(const QPointF& point) const {
    const QImage& t = BrimholtGlobals::templateMap;
    // Coordinates are cut to whole pixels. A null template or a point outside the picture gives
    // false, and a pixel matches only when blue and green are 255 and red equals ID.
    const int x = int(point.x());
    const int y = int(point.y());
    if (t.isNull() || !t.valid(x, y)) return false;
    const QRgb pixel = t.pixel(x, y);
    return qBlue(pixel) == 255 && qGreen(pixel) == 255 && qRed(pixel) == ID;
}

// A sea zone's owners are left as they are. Occupants and the gun are left alone.
void MapZone::initialize() {
    if (!isSeaZone) {
        owner = startingOwner;
        turnStartOwner = startingOwner;
    }
    seaBattleHappened = false;
    invadedFrom.clear();
    amphibAssaultFrom.clear();
    complex.reset();
}

void MapZone::rollTurn() {
    // turnStartOwner records who holds the land as the turn passes, so a zone taken during a turn
    // cannot take new units until its taker's next turn.
    if (!isSeaZone) turnStartOwner = owner;
    invadedFrom.clear();
    amphibAssaultFrom.clear();
    seaBattleHappened = false;
    // A complex placed this turn can produce from the next, and its count of units built starts
    // again at 0.
    if (complex) {
        complex->justPlaced = false;
        complex->unitsThisTurn = 0;
    }
}

bool MapZone::enemyOccupied(int power) const {
    // Any occupant unfriendly to power counts, apart from a bomber marked as back from a complex
    // raid; the gun is not among the occupants and never counts.
    for (const auto& unit : occupants) {
        if (BrimholtGlobals::friendly(unit->owner, power)) continue;
        // A bomber back from its raid holds nothing.
        if (auto bomber = dynamic_cast<const Bomber*>(unit.get()); bomber && bomber->bombedAComplex) continue;
        return true;
    }
    return false;
}

bool MapZone::enemyControlled(int power) const {
    if (isSeaZone) return enemyOccupied(power);
    return !BrimholtGlobals::friendly(owner, power);
}

void MapZone::changeHands() {
    brimholtCheck(!isSeaZone, "a sea zone was asked to change hands");
    const int S = startingOwner;
    const int T = game().whoseTurn;
    // A zone whose starting owner is not a playable power (a neutral one) has no power and never
    // goes back by liberation.
    const auto startingPower = S < Powers::playable ? BrimholtGlobals::country(S) : nullptr;
    const auto theirCapital = startingPower ? startingPower->capital.lock() : nullptr;
    // Example: the power on turn is friendly with S and S still holds its capital, so the zone
    // goes back to S instead of to the taker; a capital goes back to a friend of S whoever holds
    // the others.
    const bool liberated =
        BrimholtGlobals::friendly(S, T) && (isCapital || (theirCapital && theirCapital->owner == S));
    owner = liberated ? S : T;

    // Taking a capital hands all its power's cash to the new owner and leaves that power with 0.
    if (isCapital && owner != S && startingPower) {
        BrimholtGlobals::country(owner)->gainCash(startingPower->cashOnHand);
        startingPower->cashOnHand = 0;
        BrimholtGlobals::ui().refreshMoneyCanv();
    }
    // owner is set before this loop, so each recursive call sees S holding its capital again and
    // returns the zone to S.
    if (isCapital && owner == S) {
        // The capital is free again: its power's lands held by friends return.
        for (const auto& zone : BrimholtGlobals::territories)
            if (zone->startingOwner == S && !zone->isSeaZone && zone->owner != S &&
                BrimholtGlobals::friendly(zone->owner, S))
                zone->changeHands();
    }
    if (AAGun) {
        // A gun in a zone won by a friend of S goes back to S; otherwise it passes to the new
        // owner. Setting movesUsed to range leaves it no move this turn.
        AAGun->owner = (owner != S && BrimholtGlobals::friendly(owner, S)) ? S : owner;
        AAGun->movesUsed = AAGun->range;
    }
    if (BrimholtGlobals::ui().territoryControlDisplayPref() == MapStyles::byColor) {
        changeColor(BrimholtGlobals::country(owner)->mapColor, false);
        BrimholtGlobals::ui().drawMiniMap();
    }
    BrimholtGlobals::ui().refreshProductionChart();
}

bool MapZone::noRealAttackers() const {
    const int T = game().whoseTurn;
    // Transports do not count as attackers; any other unit of the power on turn does.
    for (const auto& unit : occupants)
        if (unit->owner == T && !dynamic_cast<const Transport*>(unit.get())) return false;
    return true;
}

std::string MapZone::occupationNoPlayLeaves(const GameInstance& game) const {
    if (isSeaZone) return {};
    const std::string here = getName().toStdString();
    if (owner == Powers::neutral) {
        if (!occupants.isEmpty() || AAGun)
            return "The units put a unit in " + here + ", a neutral country, which a unit entering takes.";
        return {};
    }
    const auto& battles = game.conflictZones;
    // A zone with a battle waiting gives the empty text, since the battle settles who stands
    // there.
    if (std::any_of(battles.begin(), battles.end(), [this](const auto& zone) { return zone.get() == this; })) return {};
    QVector<std::shared_ptr<Unit>> grounded;
    for (const auto& unit : occupants)
        if (UnitTypes::isGrounded(unit->type)) grounded.append(unit);
    // The gun is not among the occupants, so it is added here to be checked with the units on the
    // ground.
    if (AAGun) grounded.append(AAGun);
    for (const auto& unit : grounded)
        if (!BrimholtGlobals::friendly(unit->owner, owner))
            return "The units put " + BrimholtGlobals::country(unit->owner)->adjective.toStdString() + " units in " +
                   here + ", held by " + BrimholtGlobals::country(owner)->countryName.toStdString() +
                   ", where no battle is to be fought.";
    return {};
}

// Both conditions are needed: a listed centre held by anyone but its starting owner has the
// ordinary limit.
bool MapZone::unlimitedProduction() const {
    return owner == startingOwner &&
           std::find(std::begin(unlimitedProductionZones), std::end(unlimitedProductionZones), ID) !=
               std::end(unlimitedProductionZones);
}

// A zone worth 0 still takes one unit per turn.
int MapZone::productionLimit() const { return std::max(IPCValue, 1); }

bool MapZone::validForNewUnit(const GamePiece& piece, std::shared_ptr<MapZone>& producingZone) const {
    // A land stack is placed whole or not at all.
    const auto* stack = dynamic_cast<const LandUnit*>(&piece);
    return validForNewUnits(piece, stack ? stack->count : 1, producingZone);
}

bool MapZone::validForNewUnits(const GamePiece& piece, int n, std::shared_ptr<MapZone>& producingZone) const {
    const GameInstance& g = game();
    const int T = g.whoseTurn;
    QVector<std::shared_ptr<MapZone>> candidates;
    if (piece.type == UnitTypes::industrialComplex) {
        // A new complex needs land held by the power on turn since the turn began and no complex
        // there yet; it counts as produced by its own zone.
        if (isSeaZone || turnStartOwner != T || complex) return false;
        producingZone = std::const_pointer_cast<MapZone>(shared_from_this());
        return true;
    }
    auto canProduce = [T](const MapZone& z) {
        return !z.isSeaZone && z.turnStartOwner == T && z.complex && !z.complex->justPlaced;
    };
    // A sea unit goes into a sea zone without enemy units and is built by any neighbouring land
    // zone that can produce; repeats in the neighbour list give repeated candidates.
    if (dynamic_cast<const SeaUnit*>(&piece)) {
        if (!isSeaZone || enemyOccupied(T)) return false;
        for (const auto& z : adjacentZones())
            if (canProduce(*z)) candidates.append(z);
    } else {
        // Any other piece is built by this zone's own complex, and a zone takes only one gun.
        if (!canProduce(*this)) return false;
        if (piece.type == UnitTypes::antiAircraft && AAGun) return false;
        candidates.append(std::const_pointer_cast<MapZone>(shared_from_this()));
    }
    // The loop runs backward so removeAt does not skip a candidate; when several are unlimited,
    // the last one in neighbour order wins. Example: value 2, unitsThisTurn 1, n 2 gives 3 > 2, so
    // that complex is dropped; with n 1 it stays.
    for (qsizetype i = candidates.size() - 1; i >= 0; --i) {
        const auto& c = candidates[i];
        if (c->unlimitedProduction()) {
            producingZone = c;
            return true;
        }
        if (!g.dontLimitComplexes && c->complex->unitsThisTurn + n > c->productionLimit())
            candidates.removeAt(i);
    }
    // Of the limited complexes left, the earliest in neighbour order produces the piece.
    if (candidates.isEmpty()) return false;
    producingZone = candidates.first();
    return true;
}

std::shared_ptr<LandUnit> MapZone::findStackableLandUnit(const std::shared_ptr<LandUnit>& unit,
                                                         std::optional<QPointF> pt, int moves, int autoStack) const {
    const GameInstance& g = game();
    const QPointF point = pt ? *pt : unit->area.midPoint();
    // In an enemy-held zone or a land zone neutral at the start of the turn, moves becomes the
    // unit's remaining moves: with range 2 and movesUsed 1, only stacks with movesUsed 2 match.
    if (enemyOccupied(g.whoseTurn) || (!isSeaZone && turnStartOwner == Powers::neutral))
        moves = unit->range - unit->movesUsed;
    // Joining any stack in the zone, wherever it stands, happens only at end of turn and only when
    // asked for.
    const bool territoryWide = g.turnPhase == Phases::endTurn && autoStack == AutoStack::territoryWide;
    const bool movesDontMatter = g.turnPhase >= Phases::placeNewUnits;
    // The first match in occupant order is returned; it must be another land unit of the same type
    // and owner.
    for (const auto& occupant : occupants) {
        if (occupant == unit || occupant->type != unit->type || occupant->owner != unit->owner) continue;
        auto other = std::dynamic_pointer_cast<LandUnit>(occupant);
        if (!other) continue;
        if (!movesDontMatter && other->movesUsed != unit->movesUsed + moves) continue;
        if (territoryWide || other->area.contains(point)) return other;
    }
    return nullptr;
}

// Zones stand at the index equal to their ID, so the returned reference is the zone itself.
const std::shared_ptr<MapZone>& MapZone::byID(int id) {
    if (id < 0 || id >= BrimholtGlobals::territories.size())
        throw ReadError("Zone " + std::to_string(id) + " is not on the map.");
    return BrimholtGlobals::territories[id];
}

qsizetype MapZone::indexOfOccupant(const Unit* unit) const {
    for (qsizetype i = 0; i < occupants.size(); ++i)
        if (occupants[i].get() == unit) return i;
    return -1;
}

QVector<std::shared_ptr<MapZone>> MapZone::adjacentZones() const {
    QVector<std::shared_ptr<MapZone>> zones;
    zones.reserve(adjacents.size());
    // Zones whose pointers have expired are skipped; the order and repeats of the neighbours line
    // are kept.
    for (const auto& z : adjacents)
        if (auto zone = z.lock()) zones.append(zone);
    return zones;
}

bool MapZone::isAdjacentTo(const MapZone& other) const {
    for (const auto& z : adjacents)
        if (z.lock().get() == &other) return true;
    return false;
}
