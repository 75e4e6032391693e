#include "pieces/UnitStats.h"

#include "core/BrimholtError.h"

namespace UnitStats {

UnitStat forType(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    UnitStat stat = unitStatTable[type];
    for (const AdvanceUpgrade& up : advanceUpgradeTable) {
        if (up.type == type && advances.contains(up.advance)) applyUpgrade(up, stat.range, stat.attack, stat.defense);
    }
    return stat;
}

void applyUpgrade(const AdvanceUpgrade& up, int& range, int& attack, int& defense) {
    switch (up.field) {
    case AdvanceUpgrade::range: range = up.value; break;
    case AdvanceUpgrade::attack: attack = up.value; break;
    case AdvanceUpgrade::defense: defense = up.value; break;
    }
}

int currentPrice(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    return unitStatTable[type].basePrice - (advances.contains(Weaps::industrialTechnology) ? 1 : 0);
}

} // namespace UnitStats
