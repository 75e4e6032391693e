// The saved-game file: writing a whole game, and reading one into a game of
// its own that replaces the game in progress only once it is wholly read.
//
// Layout (big-endian): title (length-prefixed), two rule flags, turn count,
// power on turn, phase; five power records; one zone record per zone in ID
// order; the units text (16-bit length, or -1 and a 32-bit length when it is
// longer than 32767 bytes); the conflict zones (upper bound, then IDs); the
// combat status; then either the saved battle block (status above 0) or, at
// most, the stranded-fighter zone.
#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "core/UnitRecord.h"
#include "game/WorldState.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QStringDecoder>
#include <algorithm>
#include <new>
#include <vector>

namespace {

using namespace SavedGameFormat;

// Where each kind of unit may stand: ships at sea, land units and guns on
// land, planes over either.
bool standsIn(int type, const MapZone& zone) {
    switch (type) {
    case UnitTypes::fighter:
    case UnitTypes::bomber: return true;
    case UnitTypes::submarine:
    case UnitTypes::transport:
    case UnitTypes::battleship:
    case UnitTypes::carrier: return zone.isSeaZone;
    default: return !zone.isSeaZone;
    }
}

// The largest number of moves any unit can have used in a turn, with room
// to spare; a record with more is damaged.
constexpr int mostMovesUsed = 99;

void checkUnit(const Unit& unit, const char* where) {
    if (unit.movesUsed < 0 || unit.movesUsed > mostMovesUsed)
        throw ReadError(std::string("A unit ") + where + " has used " + std::to_string(unit.movesUsed) + " moves.");
    // Each kind is made as one class (BrimholtGlobals::instantiateUnit): the
    // kind tells a stack, and so on below.
    if (!UnitTypes::isStack(unit.type)) return;
    if (static_cast<const LandUnit&>(unit).count > largestStack)
        throw ReadError("A stack holds more units than any game can have.");
}

// A carrier's intended move is declared in Combat Movement by the power on
// turn, to another sea zone, and is saved only then; one read at any other
// time would steer the carrier and its fighters' landings in a later phase.
void checkPromise(const Carrier& carrier, const MapZone& here, const GameInstance& game) {
    const auto promised = carrier.promisedDest.lock();
    const auto through = carrier.thruZone.lock();
    if (!promised) return;
    if (game.turnPhase != Phases::combatMovement || carrier.owner != game.whoseTurn || !promised->isSeaZone ||
        promised.get() == &here || (through && !through->isSeaZone))
        throw ReadError("The units give a carrier in " + here.getName().toStdString() +
                        " an intended move it could not have declared.");
}

// What the unit records may not do although each record reads well.
// (Two complexes in one zone are refused as the records are read.)
void checkBoard(const GameInstance& game) {
    for (const auto& zone : BrimholtGlobals::territories) {
        if (!zone->complex) continue;
        if (zone->isSeaZone) throw ReadError("The units put an industrial complex at sea.");
        // Without a limit a turn still places no more units than its cash buys.
        const int limit = game.dontLimitComplexes || zone->unlimitedProduction() ? largestCash : zone->productionLimit();
        if (zone->complex->unitsThisTurn < 0 || zone->complex->unitsThisTurn > limit)
            throw ReadError("The units say " + std::to_string(zone->complex->unitsThisTurn) +
                            " units were placed this turn at the industrial complex in " +
                            zone->getName().toStdString() + ", which no turn allows.");
    }
    for (const auto& unit : game.allUnits) {
        const auto zone = unit->zone.lock();
        brimholtCheck(zone != nullptr, "a unit on the board stands in no zone");
        if (!standsIn(unit->type, *zone))
            throw ReadError("The units put a unit where it cannot stand, in " + zone->getName().toStdString() + ".");
        checkUnit(*unit, "on the board");
        // A record that both names a zone and boards a transport would put
        // the unit in two places at once.
        const int type = unit->type;
        if (UnitTypes::isGrounded(type) && static_cast<const GroundedUnit&>(*unit).isAboard())
            throw ReadError("The units put a unit on the board and aboard a transport at once.");
        // Only a friend's ship takes a unit aboard; an enemy aboard would
        // sail, fight and sink with the other side.
        if (const auto* fighter = type == UnitTypes::fighter ? static_cast<const Fighter*>(unit.get()) : nullptr;
            fighter && fighter->isAboard()) {
            const auto carrier = fighter->myCarrier.lock();
            if (carrier->zone.lock() != zone)
                throw ReadError("The units put a fighter aboard a carrier in another zone.");
            if (!BrimholtGlobals::friendly(fighter->owner, carrier->owner))
                throw ReadError("The units put a fighter aboard an enemy's carrier.");
        }
        if (type == UnitTypes::carrier) checkPromise(static_cast<const Carrier&>(*unit), *zone, game);
        if (type == UnitTypes::transport)
            for (const auto& cargo : static_cast<const Transport&>(*unit).cargo)
                if (cargo) {
                    checkUnit(*cargo, "aboard a transport");
                    if (!BrimholtGlobals::friendly(cargo->owner, unit->owner))
                        throw ReadError("The units put a unit aboard an enemy's transport.");
                }
    }
}

QString readUnitsText(NiceMemoryBlock& in) {
    int length = readShort(in, longUnitsMark, shortUnitsLimit, "length of the units");
    if (length == longUnitsMark) {
        if (in.remaining() < 4) throw ReadError("The file ends before the length of the units.");
        length = in.readLong();
        if (length <= shortUnitsLimit) throw ReadError("The length of the units is written in the wrong form.");
    }
    if (in.remaining() < length) throw ReadError("The file ends inside the units.");
    const QByteArrayView bytes = in.viewData(length);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw ReadError("The units are not readable text.");
    return text;
}

void writeUnitsText(NiceMemoryBlock& out, const std::string& bytes) {
    const qsizetype size = qsizetype(bytes.size());
    if (size <= shortUnitsLimit) {
        out.writeShort(static_cast<int>(size));
    } else {
        brimholtCheck(size <= std::numeric_limits<int32_t>::max(), "the units are too long to save");
        out.writeShort(longUnitsMark);
        out.writeLong(size);
    }
    out.writeData(QByteArray::fromRawData(bytes.data(), size));
}

// Reads the whole file into the game being built, which is the current game
// while this runs; the world holds nothing of the game in progress.
void readInto(GameInstance& game, NiceMemoryBlock& in) {
    if (in.remaining() < 1) throw ReadError("The file is empty.");
    game.title = readText(in, "title of the game");
    game.dontLimitComplexes = readBoolean(in, "rule on industrial complexes");
    game.noEconVictory = readBoolean(in, "rule on economic victory");
    game.turnCount = readShort(in, 1, largestTurnCount, "turn number");
    game.whoseTurn = readShort(in, 0, Powers::playable - 1, "power on turn");
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(game.whoseTurn);
    game.turnPhase = readShort(in, 0, Phases::count - 1, "phase of the turn");

    for (int p = 0; p < Powers::playable; ++p) BrimholtGlobals::country(p)->restore(in);
    for (const auto& zone : BrimholtGlobals::territories) zone->restoreStatus(in, game);

    const QString units = readUnitsText(in);
    // An empty text would make the starting units; a lone line end is none.
    game.createUnits(units.isEmpty() ? QString(UnitRecord::lineEnd) : units);
    checkBoard(game);

    const int zoneCount = static_cast<int>(BrimholtGlobals::territories.size());
    const int conflicts = readCount(in, zoneCount, 2, "battles to fight");
    QVector<bool> seen(zoneCount, false);
    for (int i = 0; i < conflicts; ++i) {
        auto zone = readZone(in, "zone of a battle to fight");
        if (seen[zone->ID]) throw ReadError("The file lists one battle twice.");
        seen[zone->ID] = true;
        game.conflictZones.append(std::move(zone));
    }
    for (const auto& zone : BrimholtGlobals::territories)
        if (const std::string why = zone->occupationNoPlayLeaves(game); !why.empty()) throw ReadError(why);

    game.combatStatus = readShort(in, CS::noBattle, CS::decided, "state of the battle");
    // A zone ID is two bytes: a single byte more is no zone cut short but a
    // byte after the end.
    if (game.combatStatus > CS::noBattle) {
        game.battle = Battle::read(in);
    } else if (in.remaining() >= 2) {
        auto zone = readZone(in, "zone of stranded fighters");
        if (!zone->isSeaZone) throw ReadError("The file strands fighters over land.");
        game.strandedFighterZone = std::move(zone);
    }
    if (!in.atEnd()) throw ReadError("The file has bytes after the end of the game.");
}

} // namespace

void GameInstance::writeGame(NiceMemoryBlock& out) const {
    brimholtCheck(BrimholtGlobals::game.get() == this, "a game that is not in progress was saved");
    out.writePString(title);
    out.writeBoolean(dontLimitComplexes);
    out.writeBoolean(noEconVictory);
    SavedGameFormat::writeShort(out, turnCount, "turn number");
    out.writeShort(whoseTurn);
    out.writeShort(turnPhase);
    for (int p = 0; p < Powers::playable; ++p) BrimholtGlobals::country(p)->save(out);
    std::string complexes;
    for (const auto& zone : BrimholtGlobals::territories) zone->saveStatus(out, complexes);

    // One record a line, no line end after the last. A unit's record is
    // rarely longer than this; the text grows if it must.
    constexpr qsizetype usualRecord = 48;
    std::string records;
    records.reserve(size_t(allUnits.size() * usualRecord) + complexes.size());
    const auto add = [&records](const Unit& unit) {
        if (!records.empty()) records += UnitRecord::lineEndByte;
        unit.appendRecord(records);
    };
    // In the order the pieces were made, which every copy of a network game
    // shares: the drawing order (the selected piece on top) is this copy's own.
    // The IDs are sorted beside the units, so the sort does not visit them.
    struct Made {
        int ID;
        const Unit* unit;
    };
    std::vector<Made> made;
    made.reserve(size_t(allUnits.size()));
    for (const auto& unit : allUnits) made.push_back({unit->ID, unit.get()});
    const auto byID = [](const Made& a, const Made& b) { return a.ID < b.ID; };
    if (!std::is_sorted(made.begin(), made.end(), byID)) std::stable_sort(made.begin(), made.end(), byID);
    // A fighter aboard is read onto the carrier one or two records before it,
    // so each carrier's fighters are written right behind it. Each kind is
    // made as one class: only a fighter is looked at as a fighter, and so on.
    for (const Made& each : made) {
        const Unit* unit = each.unit;
        const auto* fighter = unit->type == UnitTypes::fighter ? dynamic_cast<const Fighter*>(unit) : nullptr;
        if (fighter && fighter->isAboard()) continue;
        add(*unit);
        if (const auto* carrier = unit->type == UnitTypes::carrier ? dynamic_cast<const Carrier*>(unit) : nullptr)
            for (const auto& aboard : carrier->cargo)
                if (aboard) add(*aboard);
    }
    if (!complexes.empty()) {
        if (!records.empty()) records += UnitRecord::lineEndByte;
        records.append(complexes, 0, complexes.size() - 1);
    }
    writeUnitsText(out, records);

    SavedGameFormat::writeShort(out, static_cast<int>(conflictZones.size()) - 1, "battles to fight");
    for (const auto& zone : conflictZones) out.writeShort(zone->ID);
    out.writeShort(combatStatus);
    if (combatStatus > CS::noBattle) {
        brimholtCheck(battle != nullptr, "a battle under way is on no board");
        battle->save(out);
    } else if (strandedFighterZone) {
        out.writeShort(strandedFighterZone->ID);
    }
}

QByteArray GameInstance::savedGameBytes() const {
    NiceMemoryBlock out;
    writeGame(out);
    return out.allData();
}

LoadedGame GameInstance::read(NiceMemoryBlock& block) const {
    auto incoming = std::make_shared<GameInstance>(networked);
    WorldSwap swap(incoming);
    try {
        readInto(*incoming, block);
    } catch (const ReadError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ReadError("The file asks for more than this computer can hold.");
    } catch (const BrimholtError& e) {
        // A piece refused what the records made of it: the file is at fault.
        throw ReadError(e.what());
    }
    return LoadedGame(incoming, std::make_unique<WorldState>(swap.keep()));
}

void GameInstance::takeOver(LoadedGame&& loaded, bool isUndo) {
    brimholtCheck(BrimholtGlobals::game.get() == this, "a game not in progress took over another");
    brimholtCheck(loaded.world != nullptr, "a loaded game was put in play twice");
    const std::shared_ptr<GameInstance> self = BrimholtGlobals::game;
    // The old pieces leave the board in their own world; then the new world
    // goes in whole.
    terminate(false);
    loaded.world->putBack();
    loaded.world.reset();
    BrimholtGlobals::game = self;

    GameInstance& in = *loaded.built;
    title = in.title;
    dontLimitComplexes = in.dontLimitComplexes;
    noEconVictory = in.noEconVictory;
    turnCount = in.turnCount;
    whoseTurn = in.whoseTurn;
    turnPhase = in.turnPhase;
    allUnits = std::move(in.allUnits);
    lastUnitID = in.lastUnitID;
    conflictZones = std::move(in.conflictZones);
    combatStatus = in.combatStatus;
    battle = std::move(in.battle);
    strandedFighterZone = std::move(in.strandedFighterZone);
    stuffHasChangedHands = stuffHasChangedHands || in.stuffHasChangedHands;
    loaded.built.reset();
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(whoseTurn);

    ++iteration;
    if (!isUndo) BrimholtGlobals::clearUndoQueue();
    // A battle under way goes back on the board (one set up but not rolled
    // starts afresh).
    if (battle) battle->showRestored();
    changed = isUndo;
    GameUi& ui = BrimholtGlobals::ui();
    // The zones came back whole with their owners: the chart shows their incomes.
    ui.refreshProductionChart();
    if (BrimholtGlobals::map.isNull())
        ui.openMapWindow();
    else
        ui.displayGame(isUndo);
}

void GameInstance::restore(NiceMemoryBlock& block, bool isUndo) { takeOver(read(block), isUndo); }

LoadedGame::LoadedGame(std::shared_ptr<GameInstance> game, std::unique_ptr<WorldState> world)
    : built(std::move(game)), world(std::move(world)) {}
LoadedGame::LoadedGame(LoadedGame&&) noexcept = default;
LoadedGame& LoadedGame::operator=(LoadedGame&&) noexcept = default;
LoadedGame::~LoadedGame() = default;
