/*
 * Looks up the statistics of a piece type in the shared table and applies each weapons-advance
 * upgrade the power holds. A second overload applies an upgrade to values a unit on the board
 * already keeps, and prices take the Industrial Technology discount.
 */
#include "pieces/UnitStats.h"

#include "core/BrimholtError.h"

namespace UnitStats {

UnitStat forType(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    UnitStat stat = unitStatTable[type];
    // Upgrades set a value rather than add to it; for example, a bomber with Heavy Bombers goes
    // from 1 die to 3.
    for (const AdvanceUpgrade& up : advanceUpgradeTable) {
        if (up.type == type && advances.contains(up.advance)) applyUpgrade(up, stat);
    }
    return stat;
}

void applyUpgrade(const AdvanceUpgrade& up, UnitStat& stat) {
    switch (up.field) {
    case AdvanceUpgrade::range: stat.range = up.value; break;
    case AdvanceUpgrade::attack: stat.attack = up.value; break;
    case AdvanceUpgrade::defense: stat.defense = up.value; break;
    case AdvanceUpgrade::dice: stat.dice = up.value; break;
    }
}

void applyUpgrade(const AdvanceUpgrade& up, int& range, int& attack, int& defense) {
    // basePrice becomes 0 and dice keeps its default of 1, so a dice upgrade lands only in this
    // temporary and is dropped.
    UnitStat stat{range, attack, defense, 0};
    applyUpgrade(up, stat);
    range = stat.range;
    attack = stat.attack;
    defense = stat.defense;
}

int currentPrice(int type, const QVector<int>& advances) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "no such unit type");
    // For example, a tank costs 5, or 4 with Industrial Technology.
    return unitStatTable[type].basePrice - (advances.contains(Weaps::industrialTechnology) ? industrialTechnologyDiscount : 0);
}

} // namespace UnitStats
