// The unit factory: the class of piece for each unit type.
#include "game/GameGlobals.h"
#include "core/UnitRecord.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Battleship.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/Infantry.h"
#include "pieces/Submarine.h"
#include "pieces/Tank.h"
#include "pieces/Transport.h"
#include "pieces/UnitArena.h"

#include <algorithm>

namespace {

// With an arena, allocate_shared puts the piece and its shared_ptr control block in arena memory
// through UnitArenaAllocator; with a null arena both come from the ordinary heap through
// make_shared. Either way the caller gets one shared_ptr, and the arguments are passed on as const
// references.
template <class Piece, class... Args>
std::shared_ptr<Piece> make(UnitArena* arena, const Args&... args) {
    if (arena) return std::allocate_shared<Piece>(UnitArenaAllocator<Piece>(arena), args...);
    return std::make_shared<Piece>(args...);
}

} // namespace

namespace BrimholtGlobals {

// Chooses the piece class from the type and builds it with the same six values. An unknown type,
// an industrial complex among them, returns nullptr before any extra data is read, so callers must
// check the result. The arena may be null.
std::shared_ptr<Unit> instantiateUnit(int type, int owner, double x, double y, int facing, int movesUsed,
                                      bool isCasualty, std::optional<QStringView> extra, UnitArena* arena) {
    std::shared_ptr<Unit> unit;
    switch (type) {
    case UnitTypes::infantry: unit = make<Infantry>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::tank: unit = make<Tank>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::fighter: unit = make<Fighter>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::bomber: unit = make<Bomber>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::submarine: unit = make<Submarine>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::transport: unit = make<Transport>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::battleship: unit = make<Battleship>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::carrier: unit = make<Carrier>(arena, owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::antiAircraft:
        unit = make<AntiAircraft>(arena, owner, x, y, facing, movesUsed, isCasualty);
        break;
    default: return nullptr; // an industrial complex is no unit
    }
    // Each piece built above reads its own extra data once it is fully constructed, whether or not
    // the optional holds any text.
    unit->readExtra(extra);
    return unit;
}

// An arena slot of this size fits any of the nine classes instantiateUnit builds. A class added to
// the switch must also be added to this list, or its allocation could be larger than the room.
std::size_t unitArenaRoom() {
    // The control block beside the unit holds its vtable, two counts and the
    // allocator; the rest is alignment.
    constexpr std::size_t controlBlock = 48;
    return std::max({sizeof(Infantry), sizeof(Tank), sizeof(Fighter), sizeof(Bomber), sizeof(Submarine),
                     sizeof(Transport), sizeof(Battleship), sizeof(Carrier), sizeof(AntiAircraft)}) +
           controlBlock;
}

} // namespace BrimholtGlobals
