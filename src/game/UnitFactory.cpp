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

namespace BrimholtGlobals {

std::shared_ptr<Unit> instantiateUnit(int type, int owner, double x, double y, int facing, int movesUsed,
                                      bool isCasualty, std::optional<QStringView> extra) {
    std::shared_ptr<Unit> unit;
    switch (type) {
    case UnitTypes::infantry: unit = std::make_shared<Infantry>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::tank: unit = std::make_shared<Tank>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::fighter: unit = std::make_shared<Fighter>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::bomber: unit = std::make_shared<Bomber>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::submarine:
        // A submarine's record has no class part; anything there is ignored.
        return std::make_shared<Submarine>(owner, x, y, facing, movesUsed, isCasualty);
    case UnitTypes::transport: unit = std::make_shared<Transport>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::battleship:
        unit = std::make_shared<Battleship>(owner, x, y, facing, movesUsed, isCasualty);
        break;
    case UnitTypes::carrier: unit = std::make_shared<Carrier>(owner, x, y, facing, movesUsed, isCasualty); break;
    case UnitTypes::antiAircraft:
        unit = std::make_shared<AntiAircraft>(owner, x, y, facing, movesUsed, isCasualty);
        break;
    default: return nullptr; // an industrial complex is no unit
    }
    unit->readExtra(extra);
    return unit;
}

} // namespace BrimholtGlobals
