#pragma once
// A carrier's intended move: where it promises to be by the end of the turn,
// so that the fighters in the air may count on landing there. The record, the
// body of the intended-move message, is two, four or six bytes of big-endian
// int16: the carrier's ID, then the promised zone, then the zone it passes
// through on a two-zone move. Two bytes alone cancel the promise.
#include <QByteArray>
#include <memory>

class Carrier;
class GameInstance;
class GamerProfile;
class MapZone;

struct IntendedMove {
    std::shared_ptr<Carrier> carrier;
    std::shared_ptr<MapZone> destination; // none: the promise is cancelled
    std::shared_ptr<MapZone> via;         // the middle zone of a two-zone promise

    QByteArray encode() const;
    // Reads and checks a received record: its length, a carrier of the power
    // on turn in Combat Movement, zones of the map it can reach this turn.
    // Anything else throws ReadError naming what is wrong.
    static IntendedMove decode(const QByteArray& body, const GameInstance& game);
    // The promise a carrier's planned path makes: its last zone, and its
    // middle zone when the path is two legs long.
    static IntendedMove fromPath(const std::shared_ptr<Carrier>& carrier);
    static IntendedMove cancel(const std::shared_ptr<Carrier>& carrier) { return {carrier, nullptr, nullptr}; }

    // Whether the carrier may make this promise now: the power on turn's
    // carrier in Combat Movement, a sea zone one or two legs away that it
    // has the moves for. A cancellation asks only for the carrier.
    bool allowed(const GameInstance& game) const;
    // Sets the carrier's promise.
    void apply() const;
    // Whether the promised zone holds enemies the power on turn has sent
    // nothing to fight: the promise cannot be kept unless it attacks there.
    bool isEmptyPromise(const GameInstance& game) const;

    // The promise (or its cancellation) in the two modes of every action.
    // Made here by the local player: checked, sent, undoable, the carrier's
    // selection ended by a promise made, and the player warned of an empty
    // promise. False when refused or the others could not be told (the player
    // has been told why). Received (kind intendedMove): decoded, checked and
    // set the same way.
    static bool make(GameInstance& game, const IntendedMove& promise);
    static void receive(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);
};
