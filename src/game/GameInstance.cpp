#include "game/GameInstance.h"
#include "battle/Battle.h"

#include "core/BrimholtError.h"
#include "core/GameUi.h"
#include "core/UnitRecord.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SavedGameFormat.h"
#include "game/SpecialAttack.h"
#include "pieces/AntiAircraft.h"
#include "pieces/GroundedUnit.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Unit.h"
#include "pieces/UnitArena.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString skipToBattleText = QStringLiteral("Skip to Battle\u2026");
const QString skipToBattleForText = QStringLiteral("Skip To Battle For ");

// The lines of a text: one more than its line ends. Counted in 16-bit lanes,
// a block at a time, which the compiler does many characters at once.
qsizetype lineCount(QStringView text) {
    qsizetype lines = 1;
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        const char16_t* const stop = at + std::min<qsizetype>(end - at, 0xFFFF);
        std::uint16_t ends = 0;
        for (; at != stop; ++at) ends += *at == UnitRecord::lineEnd.unicode();
        lines += ends;
    }
    return lines;
}

} // namespace

GameInstance::GameInstance(bool networked) : networked(networked) {}

void GameInstance::initialize() {
    setUpStartingPosition();
    beginPlay();
}

void GameInstance::setUpStartingPosition() {
    for (const auto& zone : BrimholtGlobals::territories) zone->initialize();
    for (int p = 0; p < Powers::playable; ++p) BrimholtGlobals::country(p)->getStartingCash();
    createUnits(QString());
    turnCount = 1;
    whoseTurn = Powers::soviet;
    turnPhase = Phases::purchaseUnits;
}

void GameInstance::beginPlay() {
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(whoseTurn);
    ++iteration;
    BrimholtGlobals::clearUndoQueue();
    changed = false;
    // The zones were reset wholesale, not each changing hands: the chart
    // learns of the incomes here.
    BrimholtGlobals::ui().refreshProductionChart();
    // The window composes the map and presses the phase button; it sets the
    // status to in progress once the game is on screen.
    if (BrimholtGlobals::map.isNull())
        BrimholtGlobals::ui().openMapWindow();
    else
        BrimholtGlobals::ui().displayGame(false);
}

void GameInstance::setStatus(int newStatus) {
    const bool wasLaunched = launched(), wasSetUp = status == GS::notStarted;
    status = newStatus;
    if (networked && (launched() != wasLaunched || wasSetUp != (status == GS::notStarted))) BrimholtGlobals::ui().gamePlayersChanged(false);
}

QList<QByteArray> GameInstance::namedPlayers() const {
    QList<QByteArray> ids;
    // Named from the set-up on, so strangers have their small share there
    // as in the game.
    if (!networked || !(launched() || status == GS::notStarted)) return ids;
    const auto& user = NetworkingGlobals::user;
    if (user && !user->serverID.isEmpty()) ids.append(user->serverID.toLatin1());
    for (const auto& p : players)
        if (p && p != user && (!user || p->serverID != user->serverID) && !ids.contains(p->serverID.toLatin1())) ids.append(p->serverID.toLatin1());
    return ids;
}

void GameInstance::terminate(bool closeMap) {
    setStatus(GS::terminated);
    BrimholtGlobals::ui().closeFloatingWindows();
    combatStatus = CS::noBattle; // the battle board is closed with them
    battle.reset();
    // A piece still gliding across the map must not enter zones of the next game.
    Unit::abandonMoves();
    SpecialAttack::abandonAll();
    while (!allUnits.isEmpty()) {
        const qsizetype before = allUnits.size();
        allUnits.first()->destroySelf();
        brimholtCheck(allUnits.size() < before, "a unit stayed on the board when it was destroyed");
    }
    conflictZones.clear();
    strandedFighterZone.reset();
    for (int p = 0; p < Powers::playable; ++p) BrimholtGlobals::country(p)->clearProps();
    if (!closeMap) return;
    BrimholtGlobals::ui().closeMapWindow();
    BrimholtGlobals::map = QImage();
    // Dropping the global reference may end this object; nothing follows.
    if (BrimholtGlobals::game.get() == this) BrimholtGlobals::game.reset();
}

void GameInstance::createUnits(const QString& text) {
    using namespace UnitRecord;
    const QString source = text.isEmpty() ? BrimholtGlobals::StartingUnitsData() : text;
    const int counterBefore = lastUnitID;
    const qsizetype listedBefore = allUnits.size();
    const std::shared_ptr<MapZone> noZone; // a unit aboard a transport
    std::vector<std::pair<std::shared_ptr<MapZone>, std::shared_ptr<IndustrialComplex>>> replacedComplexes;
    lastUnitID = 0;
    int lineNumber = 0;
    const QStringView all(source);
    const qsizetype lines = lineCount(all);
    allUnits.reserve(allUnits.size() + lines);
    // Room for a unit on every line, up to a board far more crowded than any
    // game gets: a line that makes none leaves its room unused, and a unit
    // past the room takes a heap block of its own.
    constexpr qsizetype mostUnitsInArena = 4096;
    const UnitArenaHold arena(std::size_t(std::min(lines, mostUnitsInArena)) * BrimholtGlobals::unitArenaRoom());
    // Leave no half-read game behind: every piece of this read goes, the last
    // made first. The read only appends to the list, and what is aboard goes
    // with its transport.
    auto takeBack = [&] {
        while (allUnits.size() > listedBefore) {
            const qsizetype before = allUnits.size();
            allUnits.last()->destroySelf();
            brimholtCheck(allUnits.size() < before, "a unit stayed on the board when it was destroyed");
        }
        for (auto it = replacedComplexes.rbegin(); it != replacedComplexes.rend(); ++it) it->first->complex = it->second;
        lastUnitID = counterBefore;
    };
    try {
        // The lines are read where they stand, each a view of the text.
        for (qsizetype from = 0; from <= all.size();) {
            // A record as a save writes it is read in one pass, which finds
            // its line end; any other field by field, in the order below, so
            // that a damaged one is told by its first fault.
            const QStringView rest = all.sliced(from);
            Common common;
            qsizetype length = readCommon(rest, common);
            const bool plain = length >= 0;
            if (!plain) {
                length = rest.indexOf(lineEnd);
                if (length < 0) length = rest.size();
            }
            const QStringView line = rest.first(length);
            from += length + 1;
            ++lineNumber;
            // A line of blanks is no record.
            if (!plain && (line.isEmpty() || (line.front().isSpace() && line.trimmed().isEmpty()))) continue;
            const Line rec = plain ? Line() : split(line);
            const int type = plain ? common.type : readWhole(field(rec.fields, 0), Whole::kind);
            const bool isComplex = type == UnitTypes::industrialComplex;
            if (!plain) {
                // A record cut short would read its missing fields as zeros;
                // one with a field more has lost its class part's "~~".
                const qsizetype fields = isComplex ? complexFields : commonFields;
                if (rec.fields.size() < fields) throw ReadError("A unit record is cut short.");
                if (rec.fields.size() > fields)
                    throw ReadError("A unit record has " + std::to_string(rec.fields.size()) + " fields where " +
                                    std::to_string(fields) + " belong; its class part follows \"~~\".");
            }
            const int zoneID = plain ? common.zone : readWhole(field(rec.fields, 2), Whole::zone);
            const double x = plain ? common.x : readReal(field(rec.fields, 3));
            const double y = plain ? common.y : readReal(field(rec.fields, 4));
            const std::optional<QStringView> classPart = plain ? common.extra : rec.extra;
            // "~~" opens a class part: one that lost all it held would read
            // as its class's default, a stack of 4 as 1.
            if (classPart && classPart->isEmpty()) throw ReadError("A unit record has \"~~\" and no class part after it.");
            // A position is a fraction of the map picture: outside it the
            // piece would be drawn nowhere.
            if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1))
                throw ReadError("A unit record places a piece outside the map.");
            if (isComplex) {
                // Whoever holds the zone owns the complex: the field is read
                // only to be whole.
                readWhole(field(rec.fields, 1), Whole::complexOwner);
                const auto zone = MapZone::byID(zoneID);
                // A second complex would quietly replace the first.
                for (const auto& replaced : replacedComplexes)
                    if (replaced.first == zone)
                        throw ReadError("Unit records put two industrial complexes in one zone.");
                std::optional<int> extra;
                if (classPart) extra = readWhole(*classPart, Whole::unitsPlaced);
                replacedComplexes.emplace_back(zone, zone->complex);
                zone->complex = std::make_shared<IndustrialComplex>(x, y, extra);
                continue;
            }
            // Aboard or not, an unknown kind is a damaged record: skipping it
            // would put the next cargo record aboard the wrong unit.
            if (type < 0 || type >= UnitTypes::industrialComplex)
                throw ReadError("A unit record gives a kind of unit that does not exist.");
            const int owner = plain ? common.owner : readWhole(field(rec.fields, 1), Whole::owner);
            if (owner < 0 || owner >= Powers::playable)
                throw ReadError("A unit record gives a unit to a power that does not play.");
            const int facing = plain ? common.facing : readWhole(field(rec.fields, 5), Whole::facing);
            if (facing < 0 || facing > 3) throw ReadError("A unit record gives a unit a facing other than 0 to 3.");
            const int movesUsed = plain ? common.movesUsed : readWhole(field(rec.fields, 6), Whole::movesUsed);
            const bool isCasualty = plain ? common.isCasualty : readFlag(field(rec.fields, 7));
            const std::shared_ptr<MapZone>& zone = zoneID == -1 ? noZone : MapZone::byID(zoneID);
            if (zone && type == UnitTypes::antiAircraft && zone->AAGun)
                throw ReadError("Unit records put two anti-aircraft guns in one zone.");
            auto unit = BrimholtGlobals::instantiateUnit(type, owner, x, y, facing, movesUsed, isCasualty, classPart, arena.get());
            // Each kind is made as one class: the kind tells a grounded unit.
            const auto* grounded = UnitTypes::isGrounded(type) ? static_cast<const GroundedUnit*>(unit.get()) : nullptr;
            const bool aboard = grounded && grounded->isAboard();
            if (!zone) {
                // Aboard a transport its transport holds it; anything else in
                // no zone would be in no list at all, and gone.
                if (!aboard) throw ReadError("A unit record puts a unit in no zone, and no transport takes it aboard.");
                continue;
            }
            if (aboard) throw ReadError("A unit record puts a unit aboard a transport and in a zone at once.");
            unit->enterZone(zone);
            allUnits.append(std::move(unit));
        }
    } catch (const ReadError& e) {
        takeBack();
        throw ReadError("Line " + std::to_string(lineNumber) + " of the units: " + e.what());
    } catch (...) {
        takeBack();
        throw;
    }
    // Units bought and not yet placed were made before this read; they are
    // numbered after the board's units, in power order, so that every machine
    // gives every unit the same, unique ID.
    for (int p = 0; p < Powers::playable; ++p)
        for (const auto& piece : BrimholtGlobals::country(p)->newUnits)
            if (auto unit = std::dynamic_pointer_cast<Unit>(piece)) unit->ID = ++lastUnitID;
}

std::shared_ptr<Unit> GameInstance::getUnit(int id) const {
    // From the end: a unit read from a file asks for the few made just before it.
    for (auto it = allUnits.rbegin(); it != allUnits.rend(); ++it)
        if ((*it)->ID == id) return *it;
    return nullptr;
}

void GameInstance::rollTurn() {
    // Every unit once, in list order; a stack merged into another on the way
    // has left the list and is not reset. Units only leave the list or join
    // it at the end, so one still listed stands no later than its place in
    // the walk: looked for from there back, it is found in as many steps as
    // units before it have left.
    const QVector<std::shared_ptr<Unit>> walk = allUnits;
    for (qsizetype k = 0; k < walk.size(); ++k) {
        const Unit* unit = walk[k].get();
        qsizetype at = std::min(k, allUnits.size() - 1);
        while (at >= 0 && allUnits[at].get() != unit) --at;
        if (at >= 0) walk[k]->rollTurn();
    }
    for (const auto& zone : BrimholtGlobals::territories) zone->rollTurn();
    BrimholtGlobals::turnTaker->rollTurn();
    if (victoryConditionsMet()) {
        BrimholtGlobals::ui().drawMap(false, false);
        return;
    }
    if (++whoseTurn >= Powers::playable) {
        whoseTurn = Powers::soviet;
        // The count stops where the saved game's number does, so the game
        // goes on and still saves.
        if (turnCount < SavedGameFormat::largestTurnCount) ++turnCount;
    }
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(whoseTurn);
    if (auto capital = BrimholtGlobals::turnTaker->capital.lock()) BrimholtGlobals::ui().centerMapOn(*capital);
    // The player sees the new turn begin on its map: the stacks merged on the
    // way are drawn there first, and the panels, which the purchase phase
    // changes, come a frame later.
    BrimholtGlobals::ui().showMapNow();
    turnPhase = Phases::purchaseUnits;
    BrimholtGlobals::ui().pressPhaseButton(Phases::purchaseUnits);
    if (makesAutoSaves()) autoSave();
}

void GameInstance::enterPhase(int phase) {
    brimholtCheck(phase >= 0 && phase < Phases::count, "no such phase");
    turnPhase = phase;
    const auto& taker = BrimholtGlobals::turnTaker;
    switch (phase) {
    case Phases::combat:
        // The board opens on the first pending battle; every machine sets it
        // up for itself from the same press.
        if (status == GS::inProgress && !battle && !conflictZones.isEmpty()) Battle::open(conflictZones.first());
        break;
    case Phases::nonCombatMovement:
        if (taker) taker->catalogLegalCarrierMoves();
        break;
    case Phases::placeNewUnits:
        if (taker) taker->checkForUnplaceableUnits(false);
        break;
    case Phases::endTurn:
        rollTurn(); // passes the turn and presses Purchase Units for the next power
        break;
    default: break;
    }
}

void GameInstance::pressPhase(int phase) {
    brimholtCheck(phase >= 0 && phase < Phases::count, "no such phase");
    GameUi& ui = BrimholtGlobals::ui();
    turnPhase = phase;
    ui.phaseChanging(phase);
    enterPhase(phase);
    if (BrimholtGlobals::game.get() != this) return;
    ui.phaseEntered();
    if (status == GS::inProgress || status == GS::gameOver) {
        BrimholtGlobals::clearUndoQueue();
        changed = true;
    }
}

int GameInstance::victoryKind() const {
    auto holds = [this](int power) {
        const auto capital = BrimholtGlobals::country(power)->capital.lock();
        brimholtCheck(capital != nullptr, "a power has no capital");
        return BrimholtGlobals::friendly(capital->owner, whoseTurn);
    };
    if (whoseTurn == Powers::usa && !noEconVictory &&
        BrimholtGlobals::country(Powers::germany)->getIncome() + BrimholtGlobals::country(Powers::japan)->getIncome() >
            axisEconomicVictoryIncome)
        return VicTypes::axisEconomicVictory;
    if (BrimholtGlobals::friendly(whoseTurn, Powers::soviet)) {
        if (holds(Powers::germany) && holds(Powers::japan)) return VicTypes::alliedVictory;
    } else if (BrimholtGlobals::friendly(whoseTurn, Powers::germany)) {
        const int held = int(holds(Powers::soviet)) + int(holds(Powers::britain)) + int(holds(Powers::usa));
        if (held >= 2) return VicTypes::axisMilitaryVictory;
    }
    return VicTypes::none;
}

bool GameInstance::victoryConditionsMet() {
    const int kind = victoryKind();
    if (kind == VicTypes::none) return false;
    setStatus(GS::gameOver);
    BrimholtGlobals::ui().hidePhaseButtons();
    BrimholtGlobals::ui().showGameOverField();
    BrimholtGlobals::ui().announceVictory(kind);
    return true;
}

bool GameInstance::canSkipBattle() {
    GameUi& ui = BrimholtGlobals::ui();
    ui.setSkipToBattleText(skipToBattleText);
    if (combatStatus != CS::setUp || !turnIsLocal() || conflictZones.size() == 1) return false;
    if (conflictZones.size() == 2) {
        const auto onBoard = battle ? battle->zone : nullptr;
        const auto other = onBoard == conflictZones[0] ? conflictZones[1] : conflictZones[0];
        ui.setSkipToBattleText(skipToBattleForText + other->getName());
        ui.setSkipToBattleTag(other);
        return true;
    }
    ui.setSkipToBattleTag(nullptr);
    return true;
}
