/*
 * Turns a move into bytes and back, and checks a received move against this copy's board before it
 * is replayed. PieceMoveRecord::of builds the record from the local mover and encode writes it; on
 * another copy, read parses the bytes and refuses, with a ReadError, what cannot be parsed or
 * names a missing unit. PieceMoveReplay::decode then checks the rules: mover, count, spot, start
 * zone, the piece joined, each leg and the anti-aircraft dice. begin also checks the sender, and
 * only after decode has passed every check does prepare change the pieces.
 */
#include "game/PieceMoveRecord.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "battle/Die.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/MoveRules.h"
#include "pieces/AirUnit.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/Infantry.h"
#include "pieces/LandUnit.h"
#include "pieces/Submarine.h"
#include "pieces/Transport.h"
#include "world/MapZone.h"

#include <QSizeF>
#include <cmath>
#include <string>

namespace {

// Every refusal is a ReadError whose message starts with the same phrase, followed by the reason.
[[noreturn]] void refuse(const std::string& why) { throw ReadError("A move from another player " + why + "."); }

// A zone ID of the map, or a refusal.
std::shared_ptr<MapZone> zoneOf(int id) {
    const auto& zones = BrimholtGlobals::territories;
    // Ids index the territory list directly: a negative id, one past the end or an empty entry
    // each refuse.
    if (id < 0 || id >= zones.size() || !zones[id]) refuse("names zone " + std::to_string(id) + ", which is not on the map");
    return zones[id];
}

bool isPlane(const Unit& unit) { return dynamic_cast<const AirUnit*>(&unit) != nullptr; }
bool isLandStack(const Unit& unit) { return dynamic_cast<const LandUnit*>(&unit) != nullptr; }

// Puts back what the check of the legs borrows: the path, the selected mark
// and the count selected, as the mover had them on the sender's machine.
class LegCheck {
public:
    // Copies at construction and restores in the destructor, so the values come back even when a
    // refusal throws in the middle of the leg check; numSelected is kept only for land stacks.
    explicit LegCheck(Unit& unit) : unit(unit), path(unit.path), selected(unit.isSelectedUnit) {
        if (auto stack = dynamic_cast<LandUnit*>(&unit)) numSelected = stack->numSelected;
    }
    ~LegCheck() {
        unit.path = path;
        unit.isSelectedUnit = selected;
        if (auto stack = dynamic_cast<LandUnit*>(&unit)) stack->numSelected = numSelected;
    }
    LegCheck(const LegCheck&) = delete;
    LegCheck& operator=(const LegCheck&) = delete;

private:
    Unit& unit;
    QVector<std::weak_ptr<MapZone>> path;
    bool selected;
    int numSelected = 0;
};

} // namespace

// --- The bytes.

QByteArray PieceMoveRecord::encode() const {
    // Layout: flag, unit id, then a cargo slot when unloading or the selected count for a land
    // stack, both fractions, the target id, for a plane the last die index and its faces, then the
    // zones up to the end. Nothing marks which optional field is present; read infers it from the
    // flag and the named unit's kind, so both sides must agree.
    NiceMemoryBlock out;
    out.writeBoolean(disembark);
    out.writeShort(unitID);
    if (disembark)
        out.writeShort(cargoSlot);
    else if (selectedCount)
        out.writeShort(*selectedCount);
    out.writeDouble(xFraction);
    out.writeDouble(yFraction);
    out.writeShort(targetID);
    if (potShots) {
        // Written as the last index: no dice gives -1, three dice give 2.
        out.writeShort(int(potShots->size()) - 1);
        for (int face : *potShots) out.writeShort(face);
    }
    // The path has no length field; it runs to the end of the body.
    for (int zone : path) out.writeShort(zone);
    return out.allData();
}

PieceMoveRecord PieceMoveRecord::read(const QByteArray& body, const GameInstance& game) {
    NiceMemoryBlock in(body);
    PieceMoveRecord r;
    // The raw first byte must be 0 or 1 before it is read as a boolean; an empty body reads as -1
    // and is refused.
    const int flag = body.isEmpty() ? -1 : static_cast<unsigned char>(body[0]);
    if (flag != 0 && flag != 1) refuse("does not say whether cargo leaves a transport");
    r.disembark = in.readBoolean();
    r.unitID = in.readShort();
    std::shared_ptr<Unit> named = game.getUnit(r.unitID);
    if (!named) refuse("names unit " + std::to_string(r.unitID) + ", which is not on the board");
    std::shared_ptr<Unit> mover = named;
    if (r.disembark) {
        r.cargoSlot = in.readShort();
        const auto transport = std::dynamic_pointer_cast<Transport>(named);
        if (!transport) refuse("unloads cargo from a piece that is no transport");
        // repeatSplit unloads from slot 0, like slot 0 itself.
        if (r.cargoSlot != repeatSplit && r.cargoSlot != 0 && r.cargoSlot != 1)
            refuse("unloads cargo slot " + std::to_string(r.cargoSlot) + ", which a transport does not have");
        mover = transport->cargo[r.cargoSlot == repeatSplit ? 0 : r.cargoSlot];
        if (!mover) refuse("unloads an empty cargo slot");
    } else if (isLandStack(*mover)) {
        r.selectedCount = in.readShort();
    }
    r.xFraction = in.readDouble();
    r.yFraction = in.readDouble();
    r.targetID = in.readShort();
    // Any plane carries a dice list, even an empty one, matching of, which sets potShots for every
    // AirUnit.
    if (isPlane(*mover)) {
        const int last = in.readShort();
        // Each face takes two bytes, so last 3 needs 8 bytes left and with 6 it refuses; the
        // product is formed in 64 bits so no value of last can wrap it.
        if (last < -1 || 2 * (int64_t(last) + 1) > in.remaining())
            refuse("carries an impossible number of anti-aircraft dice");
        QVector<int> shots;
        for (int i = 0; i <= last; ++i) shots.append(in.readShort());
        r.potShots = shots;
    }
    // An odd byte count left would cut the last zone in half.
    if (in.remaining() % 2 != 0) refuse("ends in the middle of a zone");
    while (!in.atEnd()) r.path.append(in.readShort());
    // A path holds at least the start zone, which decode compares with where the piece stands.
    if (r.path.isEmpty()) refuse("has no path");
    return r;
}

PieceMoveRecord PieceMoveRecord::of(const Unit& mover, bool disembarking, const QPointF& destination,
                                    const QSizeF& mapSize, const Unit* target, const QVector<int>& shots) {
    PieceMoveRecord r;
    r.disembark = disembarking;
    if (disembarking) {
        const auto* cargo = dynamic_cast<const GroundedUnit*>(&mover);
        const auto transport = cargo ? cargo->myTransport.lock() : nullptr;
        brimholtCheck(transport != nullptr, "cargo left a transport it was not aboard");
        r.unitID = transport->ID;
        const auto& slots = transport->cargo;
        // Two pieces of one owner in the two slots are recorded as repeatSplit, not as a slot;
        // decode expects the receiving copy to hold them as one pair of infantry in slot 0 with
        // slot 1 empty, and prepare splits it.
        if (slots[1] && slots[0] && slots[0]->owner == slots[1]->owner)
            r.cargoSlot = repeatSplit;
        else
            r.cargoSlot = slots[0].get() == &mover ? 0 : 1;
    } else {
        r.unitID = mover.ID;
        if (auto stack = dynamic_cast<const LandUnit*>(&mover)) r.selectedCount = stack->numSelected;
    }
    // Fractions of the map make the spot independent of each copy's map scale.
    const QPointF fractions = GamePiece::fractionsOf(destination, mapSize);
    r.xFraction = fractions.x();
    r.yFraction = fractions.y();
    // -1 means the move joins no piece.
    r.targetID = target ? target->ID : -1;
    // Carries the dice the plane has already met plus this move's, the same total commitMove
    // leaves on the plane.
    if (auto plane = dynamic_cast<const AirUnit*>(&mover)) r.potShots = plane->potShotResult + shots;
    for (const auto& z : mover.path)
        if (const auto zone = z.lock()) r.path.append(zone->ID);
    return r;
}

// --- The check.

PieceMoveReplay PieceMoveReplay::decode(const QByteArray& body, const GameInstance& game) {
    // read has already proved the unit exists and, when unloading, that it is a transport with a
    // filled slot in range, so the dereferences below rely on it.
    const PieceMoveRecord r = PieceMoveRecord::read(body, game);
    PieceMoveReplay m;
    std::shared_ptr<Unit> named = game.getUnit(r.unitID);
    const int phase = game.turnPhase;

    // Which piece moves.
    if (r.disembark) {
        m.transport = std::dynamic_pointer_cast<Transport>(named);
        auto& slots = m.transport->cargo;
        if (r.cargoSlot == PieceMoveRecord::repeatSplit) {
            const auto pair = std::dynamic_pointer_cast<Infantry>(slots[0]);
            if (!pair || pair->count != 2 || slots[1]) refuse("splits a pair of infantry the transport does not carry");
            m.splitPair = true;
        }
        m.mover = slots[r.cargoSlot == PieceMoveRecord::repeatSplit ? 0 : r.cargoSlot];
        // Cargo unloads only on its own power's turn.
        if (m.mover->owner != game.whoseTurn) refuse("unloads another power's cargo");
    } else {
        m.mover = named;
    }
    Unit& mover = *m.mover;

    if (r.selectedCount) {
        const auto& stack = static_cast<const LandUnit&>(mover);
        // For a stack of 5, a count of 3 sets movedCount to 3, while a count of 5 leaves it at 0
        // and the whole stack moves.
        if (*r.selectedCount < 1 || *r.selectedCount > stack.count)
            refuse("moves " + std::to_string(*r.selectedCount) + " units of a stack of " + std::to_string(stack.count));
        if (*r.selectedCount < stack.count) m.movedCount = *r.selectedCount;
    }

    // Where it comes to rest.
    auto inMap = [](double f) { return std::isfinite(f) && f >= 0 && f <= 1; };
    // NaN and infinities refuse; 0 and 1 themselves lie on the map.
    if (!inMap(r.xFraction) || !inMap(r.yFraction)) refuse("ends off the map");
    m.fractions = QPointF(r.xFraction, r.yFraction);

    // The path, zone by zone.
    for (int id : r.path) m.path.append(zoneOf(id));
    // Cargo starts where its transport stands, not at a zone of its own.
    const auto start = r.disembark ? m.transport->zone.lock() : mover.zone.lock();
    if (!start || m.path.first() != start) refuse("does not start where the piece stands");
    // A path of one zone has no legs.
    const qsizetype legs = m.path.size() - 1;

    // The piece it joins there.
    if (r.targetID != -1) {
        m.target = game.getUnit(r.targetID);
        // A piece cannot join itself.
        if (!m.target || m.target == m.mover) refuse("joins a piece that is not on the board");
        if (m.target->zone.lock() != m.path.last()) refuse("joins a piece that is not where the move ends");
        const auto grounded = dynamic_cast<const GroundedUnit*>(&mover);
        const auto likeStack = std::dynamic_pointer_cast<LandUnit>(m.target);
        // Three joins are allowed: a land piece onto a stack of its type and owner, a grounded
        // piece onto a friendly transport, or a fighter onto a friendly carrier.
        const bool joinsStack = likeStack && isLandStack(mover) && likeStack->type == mover.type &&
                                likeStack->owner == mover.owner;
        const bool boards = grounded && std::dynamic_pointer_cast<Transport>(m.target) &&
                            BrimholtGlobals::friendly(m.target->owner, mover.owner);
        const bool lands = dynamic_cast<const Fighter*>(&mover) && std::dynamic_pointer_cast<Carrier>(m.target) &&
                           BrimholtGlobals::friendly(m.target->owner, mover.owner);
        if (!joinsStack && !boards && !lands) refuse("joins a piece it cannot join");
    }

    // Every leg by the rules the player's path was built with.
    {
        LegCheck keep(mover);
        // The mover is set up as selected, with the moved count, for the rule calls below;
        // LegCheck puts the old values back when the block ends, whether or not it refuses.
        mover.isSelectedUnit = true;
        if (auto stack = dynamic_cast<LandUnit*>(&mover)) stack->numSelected = r.selectedCount.value_or(stack->count);
        auto oneLegTo = [&](bool allowed) {
            // Each special move is exactly one leg, and the rule call for it must allow it.
            if (legs != 1 || !allowed) refuse("makes a leg the piece may not make");
        };
        const auto fighter = dynamic_cast<Fighter*>(&mover);
        const auto submarine = dynamic_cast<Submarine*>(&mover);
        const auto grounded = dynamic_cast<GroundedUnit*>(&mover);
        const auto boardedTransport = std::dynamic_pointer_cast<Transport>(m.target);
        if (r.disembark) {
            oneLegTo(m.transport->canUnloadTo(m.path[1], mover));
        } else if (mover.owner != game.whoseTurn) {
            // Another power's piece moves only to land a fighter in distress
            // (on an island next to it, or on a deck in its own zone, where
            // it stays) or to withdraw a submarine from the battle it defends.
            const bool ontoDeckHere = fighter && std::dynamic_pointer_cast<Carrier>(m.target) &&
                                      game.strandedFighterZone == start;
            // No legs is accepted only for the stranded fighter landing on a carrier in its own
            // zone.
            if (legs == 0) {
                if (!ontoDeckHere) refuse("moves another power's piece nowhere");
            } else if (fighter)
                oneLegTo(fighter->canEmergencyLandIn(m.path[1]));
            else if (submarine && phase == Phases::combat)
                oneLegTo(submarine->canWithdrawTo(m.path[1]));
            else
                refuse("moves a piece of a power that is not on turn");
        } else if (submarine && phase == Phases::combat) {
            oneLegTo(submarine->canWithdrawTo(m.path[1]));
        } else if (grounded && boardedTransport && legs == 1 && m.path[1]->isSeaZone) {
            oneLegTo(grounded->canBoardTransport(*boardedTransport));
        } else {
            // The path is rebuilt leg by leg, so each canMoveTo call sees the legs already
            // accepted before it.
            mover.path = {std::weak_ptr<MapZone>(start)};
            for (qsizetype i = 1; i <= legs; ++i) {
                if (!mover.canMoveTo(m.path[i])) refuse("makes a leg the piece may not make");
                mover.path.append(m.path[i]);
            }
        }
    }

    // The anti-aircraft dice.
    if (r.potShots) {
        m.potShots = *r.potShots;
        const QVector<int> guns = MoveRules::gunsAlongPath(mover, m.path, game);
        // There may be fewer faces than guns, since the list stops at the first hit.
        if (m.potShots.size() > guns.size()) refuse("carries anti-aircraft dice for guns that are not on its path");
        // A face whose pips are at most the gun's value is a hit: with guns needing 1 and 1, faces
        // showing 1 and then 4 refuse, since the first face already downed the plane.
        for (qsizetype i = 0; i < m.potShots.size(); ++i) {
            const int face = m.potShots[i];
            if (!Die::isResultFace(face, false)) refuse("carries a die face that no die has");
            // A hit brings the plane down: no gun fires after it.
            if (i + 1 < m.potShots.size() && Die::pipsOf(face) <= guns[i])
                refuse("carries anti-aircraft dice after the plane was shot down");
        }
    }
    return m;
}

std::shared_ptr<Unit> PieceMoveReplay::prepare() {
    // One piece is split off the pair into slot 1 and given the transport, and mover is read again
    // from slot 0 after the split.
    if (splitPair) {
        auto pair = std::static_pointer_cast<LandUnit>(transport->cargo[0]);
        const auto one = pair->splitStack(1);
        transport->cargo[1] = one;
        one->myTransport = transport;
        mover = transport->cargo[0];
    }
    // movedCount 0 leaves numSelected alone and the whole stack moves.
    if (movedCount > 0) std::static_pointer_cast<LandUnit>(mover)->numSelected = movedCount;
    if (auto plane = std::dynamic_pointer_cast<AirUnit>(mover)) plane->potShotResult += potShots;
    // The mover's path is replaced by the checked zones.
    mover->path.clear();
    for (const auto& zone : path) mover->path.append(zone);
    return mover;
}

// --- The rules a committed move shares with its replay.

PieceMoveReplay::Start PieceMoveReplay::begin(const QByteArray& body, const GameInstance& game, const QSizeF& mapSize,
                                              const std::shared_ptr<GamerProfile>& sender) {
    // Decoded and checked before the sender is judged; a null sender skips the sender check.
    PieceMoveReplay replay = decode(body, game);
    // Another power's piece moves from its own player's copy (a stranded
    // fighter landing, a defending submarine withdrawing).
    if (sender && sender != game.controllerOf(game.whoseTurn) && sender != game.controllerOf(replay.mover->owner))
        throw ReadError("a piece moved by a player who plays neither it nor the power on turn");
    Start start;
    start.mover = replay.prepare();
    // Fractions become this map's pixels and are then clamped like a local destination, while the
    // resting fractions below keep the sender's exact spot.
    start.destination = GamePiece::mapPointOf(replay.fractions, mapSize);
    MoveRules::adjustDestination(start.destination, *start.mover, int(mapSize.height()));
    // It comes to rest at the sender's spot, whatever this map's scale.
    start.mover->restingFractions = replay.fractions;
    start.target = replay.target;
    return start;
}
