#include "pieces/UnitStats.h"

#include "core/BrimholtError.h"

namespace UnitStats {

UnitStat forType(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    UnitStat stat = unitStatTable[type];
    for (const AdvanceUpgrade& up : advanceUpgradeTable) {
        if (up.type != type || !advances.contains(up.advance)) continue;
        switch (up.field) {
        case AdvanceUpgrade::range: stat.range = up.value; break;
        case AdvanceUpgrade::attack: stat.attack = up.value; break;
        case AdvanceUpgrade::defense: stat.defense = up.value; break;
        }
    }
    return stat;
}

int currentPrice(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    return unitStatTable[type].basePrice - (advances.contains(Weaps::industrialTechnology) ? 1 : 0);
}

} // namespace UnitStats
