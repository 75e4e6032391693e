/*
 * Keeps one power's cash, research and staged purchases, and applies changes to them in the
 * running game. Research runs in order: buyDevDice trades cash for dice, storeDevSixes takes the
 * roll, and then either every lacking advance is granted or recordAdvances grants the ones the
 * player chose. Both paths go through grantAdvances, which upgrades the power's units and tells
 * the UI. The research calls reach the game through game(), mark it changed, and may autosave it.
 */
#include "world/CountryObj.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Research.h"
#include "game/SavedGameFormat.h"
#include "core/GameUi.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Unit.h"
#include "pieces/UnitStats.h"
#include "world/MapZone.h"
#include "world/PowerInfo.h"

#include <algorithm>

namespace {

GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a power was changed with no game in progress");
    return *BrimholtGlobals::game;
}

const QString unplaceableRest =
    QStringLiteral("The rest of your newly purchased units cannot be placed on the board and are therefore lost!");
const QString unplaceableAll =
    QStringLiteral("None of your newly purchased units can be placed on the board, so they are all lost!");
const QString unplaceableWhy = QStringLiteral(
    "Either you bought sea units, but the sea zones in which you could otherwise place new units are all currently "
    "enemy-occupied--or you bought industrial complexes and/or anti-aircraft guns even though each of the "
    "territories in which you could potentially place such units already has one.");

} // namespace

namespace BrimholtGlobals {
const std::shared_ptr<CountryObj>& country(int index) {
    // The check also refuses a slot whose power was never made, so the reference returned never
    // holds null.
    brimholtCheck(index >= 0 && index < Powers::count && countries[index], "no such power");
    return countries[index];
}
} // namespace BrimholtGlobals

CountryObj::CountryObj(int index) : index(index) {
    // An index outside the table leaves the names empty and the colour 0.
    if (index < 0 || index >= Powers::count) return;
    const PowerInfo& info = powerInfoTable[index];
    countryName = QString::fromUtf8(info.countryName);
    adjective = QString::fromUtf8(info.adjective);
    mapColor = info.mapColor;
}

int CountryObj::getIncome() const {
    int income = 0;
    for (const auto& zone : BrimholtGlobals::territories)
        if (!zone->isSeaZone && zone->owner == index) income += zone->IPCValue;
    return income;
}

void CountryObj::getStartingCash() { cashOnHand = getIncome(); }

void CountryObj::rollTurn() {
    // A missing capital stops the check. The research and rocket flags reset whether or not the
    // capital is still held.
    const auto cap = capital.lock();
    brimholtCheck(cap != nullptr, "a power without a capital ended its turn");
    if (cap->owner == index) gainCash(getIncome());
    researchedWeapons = false;
    launchedRocketAttack = false;
}

void CountryObj::gainCash(int amount) {
    // The sum is done in 64 bits so that it cannot overflow before the cap; cash already at the
    // cap stays there.
    cashOnHand = int(std::min<qint64>(qint64(cashOnHand) + amount, SavedGameFormat::largestCash));
}

void CountryObj::clearProps() {
    researchedWeapons = false;
    launchedRocketAttack = false;
    devDice = 0;
    unselecteds = 0;
    doomedPlanes = 0;
    problemPlanes = 0;
    advances.clear();
    newUnits.clear();
    airbornes.clear();
}

bool CountryObj::buyDevDice(int count) {
    // A count of zero returns every die. With 3 dice and 10 cash, count becomes -3, which leaves 0
    // dice and 10 + 3 × 5 = 25 cash.
    if (count == 0) {
        if (devDice == 0) return true;
        count = -devDice;
    }
    // Wide arithmetic: a count from a message may be anything.
    const qint64 dice = qint64(devDice) + count;
    const qint64 cash = qint64(cashOnHand) - qint64(researchDiePrice) * count;
    // Nothing is stored before this check, so a refusal changes nothing. Buying 2 dice with 8 cash
    // would leave -2, so it is refused.
    if (dice < 0 || cash < 0 || cash > SavedGameFormat::largestCash) return false;
    devDice = int(dice);
    cashOnHand = int(cash);
    game().changed = true;
    return true;
}

bool CountryObj::storeDevSixes(int sixes) {
    if (sixes < 0) return false;
    devDice = 0;
    researchedWeapons = true;
    const int missing = Weaps::count - int(advances.size());
    // With fewer sixes than lacking advances, unselecteds holds how many the player picks later.
    // Otherwise every lacking advance is granted at once: with two lacking, two sixes grant both.
    if (sixes < missing)
        unselecteds = sixes;
    else
        recordAdvances();
    GameInstance& g = game();
    g.changed = true;
    // The save happens here because the grant that recordAdvances() makes does not save, so each
    // roll is saved once.
    if (g.makesAutoSaves()) g.autoSave();
    return true;
}

bool CountryObj::recordAdvances() {
    QVector<int> missing;
    for (int a = 1; a <= Weaps::count; ++a)
        if (!advances.contains(a)) missing.append(a);
    grantAdvances(missing, false);
    return true;
}

bool CountryObj::recordAdvances(const QVector<int>& gained) {
    QVector<int> seen;
    for (int a : gained) {
        // Every entry is checked before any is granted, so a refused list changes nothing.
        if (a < 1 || a > Weaps::count || advances.contains(a) || seen.contains(a)) return false;
        seen.append(a);
    }
    grantAdvances(gained, true);
    return true;
}

void CountryObj::grantAdvances(const QVector<int>& gained, bool saveAfter) {
    GameInstance& g = game();
    // Only the gains of a power this copy does not control are announced.
    if (!g.locallyControlled(index)) announceAdvances(gained);
    unselecteds = 0;
    g.changed = true;
    for (int a : gained) {
        advances.append(a);
        for (const auto& unit : g.allUnits) {
            if (unit->owner != index) continue;
            // Each advance upgrades every unit of this power in the game's list whose type has an
            // entry in advanceUpgradeTable.
            for (const AdvanceUpgrade& up : advanceUpgradeTable) {
                if (up.advance == a && up.type == unit->type)
                    UnitStats::applyUpgrade(up, unit->range, unit->attack, unit->defense);
            }
        }
    }
    BrimholtGlobals::ui().advancesGained(index);
    if (saveAfter && g.makesAutoSaves()) g.autoSave();
}

void CountryObj::announceAdvances(const QVector<int>& gained) const {
    BrimholtGlobals::ui().eventManagerNotify(Research::announcementText(countryName, gained), QString(), index);
}

void CountryObj::checkForUnplaceableUnits(bool rest) {
    if (newUnits.isEmpty()) return;
    // A stack too big for the room left at every complex is split and placed
    // in parts: it is lost only when not one of its units fits anywhere.
    for (const auto& piece : newUnits)
        for (const auto& zone : BrimholtGlobals::territories) {
            std::shared_ptr<MapZone> producing;
            // One fitting unit of any piece in any zone is enough to keep the whole list.
            if (zone->validForNewUnits(*piece, 1, producing)) return;
        }
    newUnits.clear();
    GameInstance& g = game();
    // Every copy clears the list, but only a copy controlling the power alerts its player; `rest`
    // picks the wording for a partial loss or a whole one.
    if (!g.locallyControlled(index)) return;
    BrimholtGlobals::ui().gameAlertNotify(rest ? unplaceableRest : unplaceableAll, unplaceableWhy, g.whoseTurn);
    BrimholtGlobals::ui().updateStagingArea();
}

std::shared_ptr<GamePiece> CountryObj::makePurchasedPiece(int type) const {
    if (type == UnitTypes::industrialComplex) return std::make_shared<IndustrialComplex>(0.0, 0.0);
    auto unit = BrimholtGlobals::instantiateUnit(type, index);
    // instantiateUnit gives nothing for an unknown type, and that makes the purchase unreadable.
    if (!unit) throw ReadError("A purchase names a kind of unit that does not exist.");
    return unit;
}
