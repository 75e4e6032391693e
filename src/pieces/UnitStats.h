#pragma once
// The statistics of every kind of piece: moves, attack and defence values,
// base price, and how the weapons advances change them. One table for the
// unit constructors, the advances bookkeeping and the purchase panel.
#include "core/BrimholtGlobals.h"

#include <QVector>

struct UnitStat {
    int range;
    int attack;
    int defense;
    int basePrice; // I.P.C.s
    int dice = 1;  // dice rolled in an attack (a bomber's raid too)
};

// Indexed by UnitTypes. An industrial complex never moves or fights.
inline constexpr UnitStat unitStatTable[UnitTypes::count] = {
    {1, 1, 2, 3},   // infantry
    {2, 3, 2, 5},   // tank
    {4, 3, 4, 12},  // fighter
    {6, 4, 1, 15},  // bomber
    {2, 2, 2, 8},   // submarine
    {2, 0, 1, 8},   // transport
    {2, 4, 4, 24},  // battleship
    {2, 1, 3, 18},  // carrier
    {1, 1, 0, 5},   // anti-aircraft gun
    {0, 0, 0, 15},  // industrial complex
};

// What an advance does to the units of its power, on the board and made later.
struct AdvanceUpgrade {
    int advance; // Weaps
    int type;    // UnitTypes
    enum Field { range, attack, defense, dice } field;
    int value;   // set, never added
};

inline constexpr AdvanceUpgrade advanceUpgradeTable[] = {
    {Weaps::jetPower, UnitTypes::fighter, AdvanceUpgrade::defense, 5},
    {Weaps::longRangeAircraft, UnitTypes::fighter, AdvanceUpgrade::range, 6},
    {Weaps::longRangeAircraft, UnitTypes::bomber, AdvanceUpgrade::range, 8},
    {Weaps::superSubmarines, UnitTypes::submarine, AdvanceUpgrade::attack, 3},
    {Weaps::heavyBombers, UnitTypes::bomber, AdvanceUpgrade::dice, 3},
};
// Industrial Technology: what it takes off every price. Rockets give every
// anti-aircraft gun one rocket a turn (AntiAircraft::rocketRange).
inline constexpr int industrialTechnologyDiscount = 1;

namespace UnitStats {

// Range, attack and defence of a new piece of this type for a power that holds
// these advances.
UnitStat forType(int type, const QVector<int>& advances);
// Sets the one value an upgrade changes.
void applyUpgrade(const AdvanceUpgrade& up, UnitStat& stat);
// The same for a unit on the board, which keeps its range and values; its
// dice are read from the table (forType) when it rolls.
void applyUpgrade(const AdvanceUpgrade& up, int& range, int& attack, int& defense);
// The price of one unit of the type for a power holding these advances:
// Industrial Technology takes one I.P.C. off every price.
int currentPrice(int type, const QVector<int>& advances);

} // namespace UnitStats
