#include "pieces/AirLandingPositions.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace AirLandingPositions {

namespace {

QString block(int id, int owner, bool sea, const QStringList& adjacent) {
    QStringList lines{QString::number(id), QString::number(sea ? Powers::sea : owner),
                      QStringLiteral("zone+%1").arg(id)};
    if (!sea) lines << QStringLiteral("2");
    for (int s = 0; s < 4; ++s) lines << QStringLiteral("%1~%2~0~0").arg(10 * id + s).arg(7 * id + s);
    lines << adjacent.join(QLatin1Char('~'));
    return lines.join(QChar(13));
}

int pick(std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
bool chance(std::mt19937& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

std::shared_ptr<Unit> put(int type, int owner, const std::shared_ptr<MapZone>& zone, int movesUsed) {
    auto unit = BrimholtGlobals::instantiateUnit(type, owner, 0.5, 0.5, 0, movesUsed);
    unit->enterZone(zone);
    BrimholtGlobals::game->allUnits.append(unit);
    return unit;
}

void board(const std::shared_ptr<Fighter>& fighter, const std::shared_ptr<Carrier>& carrier) {
    for (int slot : {0, 1})
        if (!carrier->cargo[slot]) {
            carrier->cargo[slot] = fighter;
            fighter->myCarrier = carrier;
            fighter->slotOnCarrier = slot;
            fighter->leaveZone();
            fighter->enterZone(carrier->zone.lock());
            return;
        }
}

// A new game of the power on turn in the world of the blocks.
void startGame(const QStringList& blocks, int me, int phase) {
    BrimholtGlobals::buildWorld(blocks.join(QStringLiteral("\r\r")));
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    for (const auto& z : BrimholtGlobals::territories) z->initialize();
    BrimholtGlobals::game->whoseTurn = me;
    BrimholtGlobals::game->turnPhase = phase;
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(me);
}

// A stretch of open sea, `columns` long and `rows` wide, every zone beside
// the ones around it.
void startSea(int columns, int rows, int me) {
    QStringList blocks;
    for (int i = 0; i < columns * rows; ++i) {
        const int x = i % columns, y = i / columns;
        QStringList adjacent;
        if (x > 0) adjacent << QString::number(i - 1);
        if (x + 1 < columns) adjacent << QString::number(i + 1);
        if (y > 0) adjacent << QString::number(i - columns);
        if (y + 1 < rows) adjacent << QString::number(i + columns);
        blocks << block(i, Powers::sea, true, adjacent);
    }
    startGame(blocks, me, Phases::nonCombatMovement);
}

std::shared_ptr<Fighter> fighterAt(int owner, int zone, int movesLeft) {
    auto f = std::static_pointer_cast<Fighter>(
        put(UnitTypes::fighter, owner, BrimholtGlobals::territories[zone], 0));
    f->movesUsed = f->range - movesLeft;
    return f;
}

std::shared_ptr<Carrier> carrierAt(int zone, int movesUsed = 0) {
    return std::static_pointer_cast<Carrier>(
        put(UnitTypes::carrier, Powers::usa, BrimholtGlobals::territories[zone], movesUsed));
}

void buildWith(std::mt19937& rng, const Shape& shape, double seaShare, double neutralShare) {
    const int n = shape.columns * shape.rows;
    std::vector<char> sea(n);
    std::vector<int> owner(n);
    for (int i = 0; i < n; ++i) {
        sea[i] = chance(rng, seaShare);
        owner[i] = chance(rng, neutralShare) ? Powers::neutral : pick(rng, Powers::playable);
    }
    QStringList blocks;
    for (int i = 0; i < n; ++i) {
        const int x = i % shape.columns, y = i / shape.columns;
        QStringList adjacent;
        auto link = [&](int j) {
            // Now and then a neighbour is listed one way only.
            if (!chance(rng, 0.03)) adjacent << QString::number(j);
        };
        if (x > 0) link(i - 1);
        if (x + 1 < shape.columns) link(i + 1);
        if (y > 0) link(i - shape.columns);
        if (y + 1 < shape.rows) link(i + shape.columns);
        if (x + 1 < shape.columns && y + 1 < shape.rows && chance(rng, 0.15)) link(i + shape.columns + 1);
        blocks << block(i, owner[i], sea[i], adjacent);
    }
    const int me = pick(rng, Powers::playable);
    startGame(blocks, me, shape.phase);
    BrimholtGlobals::turnTaker->cashOnHand = pick(rng, 13);
    std::vector<int> allies, enemies;
    for (int p = 0; p < Powers::playable; ++p)
        if (p != me) (BrimholtGlobals::friendly(p, me) ? allies : enemies).push_back(p);

    std::vector<std::shared_ptr<MapZone>> seas, lands;
    for (const auto& z : BrimholtGlobals::territories) (z->isSeaZone ? seas : lands).push_back(z);
    if (seas.empty() || lands.empty()) return;
    // Land taken this turn: the power holds it but may not land there.
    for (const auto& z : lands)
        if (chance(rng, 0.1)) z->owner = me;
    auto anySea = [&] { return seas[pick(rng, int(seas.size()))]; };
    auto anyZone = [&] { return BrimholtGlobals::territories[pick(rng, n)]; };

    for (int i = 0; i < 2; ++i)
        if (!enemies.empty()) put(UnitTypes::submarine, enemies[pick(rng, int(enemies.size()))], anySea(), 0);
    if (chance(rng, 0.5)) put(UnitTypes::transport, me, anySea(), 0);

    std::vector<std::shared_ptr<Carrier>> mine, friends;
    for (int i = 0; i < shape.carriers; ++i) {
        auto c = std::static_pointer_cast<Carrier>(put(UnitTypes::carrier, me, anySea(), pick(rng, 3) == 2 ? 2 : pick(rng, 2)));
        if (shape.phase == Phases::combatMovement && chance(rng, 0.4)) c->promisedDest = anySea();
        mine.push_back(c);
    }
    for (int i = 0; i < shape.alliedCarriers && !allies.empty(); ++i)
        friends.push_back(std::static_pointer_cast<Carrier>(
            put(UnitTypes::carrier, allies[pick(rng, int(allies.size()))], anySea(), 0)));

    std::vector<std::shared_ptr<Fighter>> fighters;
    for (int i = 0; i < shape.fighters; ++i) {
        auto where = shape.crowded ? anySea() : anyZone();
        auto f = std::static_pointer_cast<Fighter>(put(UnitTypes::fighter, me, where, pick(rng, 4)));
        if (!mine.empty() && chance(rng, 0.2)) board(f, mine[pick(rng, int(mine.size()))]);
        fighters.push_back(f);
    }
    for (int i = 0; i < shape.alliedFighters && !allies.empty(); ++i) {
        std::vector<std::shared_ptr<Carrier>> decks = mine;
        decks.insert(decks.end(), friends.begin(), friends.end());
        if (decks.empty()) break;
        auto deck = decks[pick(rng, int(decks.size()))];
        if (!deck->hasOpenSlot()) continue;
        auto f = std::static_pointer_cast<Fighter>(
            put(UnitTypes::fighter, allies[pick(rng, int(allies.size()))], deck->zone.lock(), pick(rng, 4)));
        board(f, deck);
    }
    for (int i = 0; i < shape.bombers; ++i)
        put(UnitTypes::bomber, me, shape.crowded ? anySea() : anyZone(), pick(rng, 5));

    // The plane being dragged, now and then, with a leg planned.
    if (!fighters.empty() && chance(rng, 0.3)) {
        auto f = fighters[pick(rng, int(fighters.size()))];
        if (!f->isAboard()) {
            const auto here = f->zone.lock();
            f->isSelectedUnit = true;
            f->path = {here};
            if (!here->adjacents.isEmpty() && chance(rng, 0.5)) f->path.append(here->adjacents.first());
            f->pathCost = chance(rng, 0.3) ? 3 : 0;
        }
    }
}

// Every carrier free to move and without a promise, and every fighter of
// the power on turn off its deck and in the air, with the moves used given.
void afloatAndAirborne(const std::function<int(const Fighter&)>& movesUsed) {
    GameInstance& game = *BrimholtGlobals::game;
    for (const auto& u : game.allUnits) {
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) {
            c->movesUsed = 0;
            c->promisedDest.reset();
        }
        if (auto f = std::dynamic_pointer_cast<Fighter>(u); f && f->owner == game.whoseTurn) {
            if (auto deck = f->myCarrier.lock()) {
                for (auto& slot : deck->cargo)
                    if (slot == f) slot.reset();
                f->myCarrier.reset();
            }
            f->isSelectedUnit = false;
            f->movesUsed = movesUsed(*f);
        }
    }
}

} // namespace

void build(std::mt19937& rng, const Shape& shape) { buildWith(rng, shape, shape.crowded ? 0.7 : 0.55, 0.15); }

void buildCrowded() {
    std::mt19937 rng(7); // a seed that gives 17,160 carrier plans, 6 fighters needing one
    Shape shape;
    shape.columns = 12;
    shape.rows = 9;
    shape.carriers = 4;
    shape.alliedCarriers = 1;
    shape.fighters = 10;
    shape.alliedFighters = 0;
    shape.bombers = 4;
    shape.phase = Phases::nonCombatMovement;
    shape.crowded = true;
    buildWith(rng, shape, 0.8, 0.3);
    // Four carriers that can still move, and every fighter in the air.
    afloatAndAirborne([](const Fighter&) { return 2; });
    BrimholtGlobals::turnTaker->cashOnHand = 9;
}

void buildRiders(int carriers) {
    startSea(2 * carriers + 6, 2, Powers::usa);
    for (int k = 0; k < carriers; ++k)
        board(fighterAt(Powers::britain, 3 + 2 * k, 0), carrierAt(3 + 2 * k));
    fighterAt(Powers::usa, carriers + 2, 1);
    fighterAt(Powers::usa, 2 * carriers + 6 + carriers + 4, 1);
}

void buildSplitPairs(int carriers) {
    startSea(7 * carriers, 1, Powers::usa);
    for (int k = 0; k < carriers; ++k) {
        carrierAt(7 * k + 3);
        fighterAt(Powers::usa, 7 * k + 1, 1);
        fighterAt(Powers::usa, 7 * k + 5, 1);
    }
}

void buildMixed(int carriers, unsigned seed) {
    std::mt19937 rng(seed);
    Shape shape;
    shape.columns = 12;
    shape.rows = 9;
    shape.carriers = carriers;
    shape.alliedCarriers = 2;
    shape.fighters = 2 * carriers;
    shape.alliedFighters = carriers;
    shape.bombers = 2;
    shape.phase = Phases::nonCombatMovement;
    shape.crowded = true;
    buildWith(rng, shape, 0.8, 0.2);
    // Every carrier can move, and the power's fighters are in the air.
    afloatAndAirborne([](const Fighter& f) { return 2 + f.ID % 2; });
}

namespace {

// Fighters with one move left, each in a zone of its own along a line, and
// carriers with one leg left, each in a zone of its own. Each pair zone is
// reached by two fighters and lies beside the carriers listed with it.
// Zones: the fighters' first, then the carriers', then the pair zones.
struct PairZone {
    int first, second;
    std::vector<int> carriers;
};

void buildPairs(int fighters, int carriers, const std::vector<PairZone>& pairs) {
    const int zones = fighters + carriers + int(pairs.size());
    std::vector<QStringList> adjacent(zones);
    auto link = [&](int a, int b) {
        adjacent[a] << QString::number(b);
        adjacent[b] << QString::number(a);
    };
    // The line only keeps every zone beside another: a fighter reaches no
    // pair zone through its neighbour with the one move it has.
    for (int f = 1; f < fighters; ++f) link(f - 1, f);
    for (int p = 0; p < int(pairs.size()); ++p) {
        const int z = fighters + carriers + p;
        link(z, pairs[p].first);
        link(z, pairs[p].second);
        for (int k : pairs[p].carriers) link(z, fighters + k);
    }
    QStringList blocks;
    for (int i = 0; i < zones; ++i) blocks << block(i, Powers::sea, true, adjacent[i]);
    startGame(blocks, Powers::usa, Phases::nonCombatMovement);
    for (int f = 0; f < fighters; ++f) fighterAt(Powers::usa, f, 1);
    // One leg left: each carrier goes to one of its pair zones or stays.
    for (int k = 0; k < carriers; ++k) carrierAt(fighters + k, 1);
}

} // namespace

void buildPairPuzzle(int triangles, int carriers) {
    if (carriers < 0) carriers = 3 * triangles / 2;
    std::vector<int> all(carriers);
    for (int k = 0; k < carriers; ++k) all[k] = k;
    std::vector<PairZone> pairs;
    for (int t = 0; t < triangles; ++t)
        for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 2}})
            pairs.push_back(PairZone{3 * t + a, 3 * t + b, all});
    buildPairs(3 * triangles, carriers, pairs);
}

int pairPuzzleBest(int triangles, int carriers) {
    // A carrier seats two of one three; a whole three takes two carriers.
    const int whole = std::min(triangles, std::max(0, carriers - triangles));
    const int halves = std::min(triangles - whole, carriers - 2 * whole);
    return 3 * triangles - 3 * whole - 2 * halves;
}

void buildSharedPairs(int carriers, int fighters, int destinations, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<PairZone> pairs;
    for (int k = 0; k < carriers; ++k)
        for (int d = 0; d < destinations;) {
            const int a = pick(rng, fighters), b = pick(rng, fighters);
            if (a == b) continue;
            pairs.push_back(PairZone{std::min(a, b), std::max(a, b), {k}});
            ++d;
        }
    buildPairs(fighters, carriers, pairs);
}

} // namespace AirLandingPositions
