/*
 * Checks a game between turns and its saved form. check walks allUnits once to list them, then
 * every zone's occupants, gun place and cargo to count where each unit is found and to confirm the
 * back-pointers agree, then checks the powers, the land owners, the open battle state and the
 * planes of the power that moved. saveRestoreSave and readsBack go through savedGameBytes and
 * NiceMemoryBlock to show a save reads back. Every broken rule and every read failure ends in a
 * GameFault.
 */
#include "wholegame/GameInvariants.h"

#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/AntiAircraft.h"
#include "pieces/AirUnit.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/FlightSearch.h"
#include "pieces/GroundedUnit.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "wholegame/PlayLog.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QHash>

using namespace BrimholtGlobals;

namespace {

QString name(const Unit& u) { return QStringLiteral("unit %1 (type %2, power %3)").arg(u.ID).arg(u.type).arg(u.owner); }

// Every failed check goes through here, so a test sees it as one GameFault carrying the message.
[[noreturn]] void broken(const QString& what) { throw GameFault(what); }

} // namespace

namespace GameInvariants {

void check(int lastPower) {
    const GameInstance& g = *game;
    // Where each unit is found: zones' occupants and gun places, and cargo.
    QHash<const Unit*, int> places;
    QHash<const Unit*, int> listed;
    // allUnits is gathered first, so a duplicate faults before any zone is walked and the zone
    // loop can ask whether a unit is on the board.
    for (const auto& u : g.allUnits) {
        if (listed.contains(u.get())) broken(name(*u) + QStringLiteral(" is listed twice"));
        listed.insert(u.get(), 1);
    }
    for (const auto& z : territories) {
        QVector<std::shared_ptr<Unit>> here = z->occupants;
        if (z->AAGun) here.append(z->AAGun);
        for (const auto& u : here) {
            ++places[u.get()];
            // The unit's weak back-pointer must name this very zone.
            if (u->zone.lock() != z) broken(name(*u) + QStringLiteral(" stands in zone %1 and records another").arg(z->ID));
            if (!listed.contains(u.get())) broken(name(*u) + QStringLiteral(" stands in zone %1 and is not listed").arg(z->ID));
            if (auto stack = std::dynamic_pointer_cast<LandUnit>(u); stack && stack->count < 1)
                broken(name(*u) + QStringLiteral(" counts %1").arg(stack->count));
            if (z->isSeaZone && std::dynamic_pointer_cast<GroundedUnit>(u))
                broken(name(*u) + QStringLiteral(" stands in sea zone %1").arg(z->ID));
            if (!z->isSeaZone && (std::dynamic_pointer_cast<SeaUnit>(u)))
                broken(name(*u) + QStringLiteral(" floats on land in zone %1").arg(z->ID));
            // Transport cargo is off the board: it must not be in allUnits, must point back to
            // this transport and must hold no zone, yet still needs a position from 0 to 1 on each
            // axis.
            if (auto t = std::dynamic_pointer_cast<Transport>(u))
                for (const auto& c : t->cargo) {
                    if (!c) continue;
                    ++places[c.get()];
                    if (listed.contains(c.get())) broken(name(*c) + QStringLiteral(" is aboard and listed on the board"));
                    if (c->myTransport.lock() != t) broken(name(*c) + QStringLiteral(" is aboard a transport it does not record"));
                    if (!c->zone.expired()) broken(name(*c) + QStringLiteral(" is aboard and records a zone"));
                    if (!(c->percentX >= 0 && c->percentX <= 1 && c->percentY >= 0 && c->percentY <= 1))
                        broken(name(*c) + QStringLiteral(" is aboard off the map at %1, %2").arg(c->percentX).arg(c->percentY));
                    if (auto stack = std::dynamic_pointer_cast<LandUnit>(c); stack && stack->count < 1)
                        broken(name(*c) + QStringLiteral(" counts %1 aboard").arg(stack->count));
                }
            // Carrier fighters, unlike transport cargo, keep the carrier's zone and are not
            // counted here; they are in allUnits, so the count of 1 they need comes from the
            // zone's occupants.
            if (auto c = std::dynamic_pointer_cast<Carrier>(u))
                for (const auto& f : c->cargo) {
                    if (!f) continue;
                    if (f->zone.lock() != z) broken(name(*f) + QStringLiteral(" is aboard a carrier in another zone"));
                    if (f->myCarrier.lock() != c) broken(name(*f) + QStringLiteral(" is aboard a carrier it does not record"));
                }
        }
    }
    for (const auto& u : g.allUnits) {
        // places.value gives 0 for a unit never met, so a listed unit in no zone reports "is in 0
        // places" and one in two occupant lists "is in 2 places".
        if (places.value(u.get()) != 1)
            broken(name(*u) + QStringLiteral(" is in %1 places").arg(places.value(u.get())));
        if (!(u->percentX >= 0 && u->percentX <= 1 && u->percentY >= 0 && u->percentY <= 1))
            broken(name(*u) + QStringLiteral(" stands off the map at %1, %2 in zone %3")
                                  .arg(u->percentX)
                                  .arg(u->percentY)
                                  .arg(u->zone.lock() ? u->zone.lock()->ID : -1));
        if (auto f = std::dynamic_pointer_cast<Fighter>(u); f && f->isAboard()) {
            const auto c = f->myCarrier.lock();
            // The fighter's slot must hold this very fighter, and its carrier must share its zone
            // and be in allUnits.
            if (c->cargo[f->slotOnCarrier] != f) broken(name(*f) + QStringLiteral(" records a carrier slot that is not its own"));
            if (c->zone.lock() != f->zone.lock() || !listed.contains(c.get()))
                broken(name(*f) + QStringLiteral(" records carrier %1 in another zone").arg(c->ID));
        }
    }

    // Only the playable powers are checked; a capital must still be a capital whose starting owner
    // is this power, whoever holds it now.
    for (int p = 0; p < Powers::playable; ++p) {
        const auto power = country(p);
        if (power->cashOnHand < 0) broken(QStringLiteral("power %1 has %2 I.P.C.s").arg(p).arg(power->cashOnHand));
        const auto capital = power->capital.lock();
        if (!capital || !capital->isCapital || capital->startingOwner != p)
            broken(QStringLiteral("power %1 has lost track of its capital").arg(p));
    }
    for (const auto& z : territories) {
        if (z->complex && !(z->complex->percentX >= 0 && z->complex->percentX <= 1 && z->complex->percentY >= 0 &&
                            z->complex->percentY <= 1))
            broken(QStringLiteral("the complex in zone %1 stands off the map at %2, %3")
                       .arg(z->ID)
                       .arg(z->complex->percentX)
                       .arg(z->complex->percentY));
        // Sea zones have no owner to check; a land owner runs from 0 to Powers::neutral inclusive.
        if (z->isSeaZone) continue;
        if (z->owner < 0 || z->owner > Powers::neutral)
            broken(QStringLiteral("zone %1 is owned by %2").arg(z->ID).arg(z->owner));
        // With the battles over no land holds units of two enemy sides, and
        // the side that holds units there holds the land: the rule a saved
        // game is read by.
        if (const std::string why = z->occupationNoPlayLeaves(g); !why.empty())
            broken(QStringLiteral("zone %1: ").arg(z->ID) + QString::fromStdString(why));
    }
    // A finished game skips these: only a game still in progress must be back in Purchase Units
    // with no battle, no combat status and no conflict zones.
    if (g.status == GS::inProgress) {
        if (g.battle || g.combatStatus != CS::noBattle || !g.conflictZones.isEmpty())
            broken(QStringLiteral("a battle is left open"));
        if (g.turnPhase != Phases::purchaseUnits) broken(QStringLiteral("the new turn is not in Purchase Units"));
    }
    // Planes of the power that moved stand on ground its side held or on a carrier.
    for (const auto& u : g.allUnits) {
        const auto plane = std::dynamic_pointer_cast<AirUnit>(u);
        // Only the power whose turn just ended is checked, and a fighter aboard a carrier is
        // already settled.
        if (!plane || plane->owner != lastPower) continue;
        const auto fighter = std::dynamic_pointer_cast<Fighter>(plane);
        if (fighter && fighter->isAboard()) continue;
        const auto z = plane->zone.lock();
        // A plane with no zone reports zone -1.
        if (!z || z->isSeaZone || !friendly(z->owner, lastPower))
            broken(name(*plane) + QStringLiteral(" was left in the air over zone %1").arg(z ? z->ID : -1));
    }
}

// Saves, restores the game from those bytes and saves again; a failed read becomes a GameFault
// with the reader's message.
QByteArray saveRestoreSave() {
    const QByteArray first = game->savedGameBytes();
    NiceMemoryBlock block(first);
    try {
        game->restore(block, false);
    } catch (const std::exception& e) {
        throw GameFault(QStringLiteral("the saved game could not be read back: ") + QString::fromStdString(e.what()));
    }
    const QByteArray second = game->savedGameBytes();
    if (second != first) {
        // at stops at the first byte that differs, or at the shorter length when one save begins
        // the other: 100 bytes against 102 that start with them gives byte 100.
        qsizetype at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
        throw GameFault(QStringLiteral("saved, read back and saved again, the game differs from byte %1 (%2 and %3 bytes)")
                            .arg(at)
                            .arg(first.size())
                            .arg(second.size()));
    }
    return second;
}

qsizetype readsBack() {
    try {
        const QByteArray bytes = game->savedGameBytes();
        NiceMemoryBlock block(bytes);
        // The result of read is dropped; only whether it throws matters, and the size returned is
        // that of the bytes saved.
        static_cast<void>(game->read(block));
        return bytes.size();
    } catch (const std::exception& e) {
        throw GameFault(QStringLiteral("the game saved in the middle of the turn could not be read back: ") +
                        QString::fromStdString(e.what()));
    }
}

} // namespace GameInvariants
