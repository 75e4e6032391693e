/*
 * Holds the rules of weapons research, the local player's research actions, and the research
 * window's dice layout and texts. The predicates read the research state kept in the power: with
 * researchedWeapons clear the research roll is pending, and with it set the selection roll is.
 * Each action checks mayAct and the matching predicate, sends its outcome through tellOthers, and
 * only then changes the power, so the other copies apply the same result without rolling. rollDice
 * decides the dice on this machine, and the settle functions take the pips that roll produced.
 */
#include "game/Research.h"

#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/ResearchMessages.h"
#include "world/CountryObj.h"

#include <algorithm>

namespace Research {

namespace {

CountryObj& powerOnTurn() {
    // Every action reaches this only after mayAct has required a turn taker; the check stops any
    // other caller from dereferencing null.
    brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "research with no power on turn");
    return *BrimholtGlobals::turnTaker;
}

// The other copies must hear of every research step, or they would play on
// with another power: a step that cannot be sent is not taken here either.
bool tellOthers(GameInstance& game, int kind, const QByteArray& body) {
    return game.sendAction(kind, body, QStringLiteral("research"));
}

bool mayAct(const GameInstance& game) { return game.turnIsLocal() && BrimholtGlobals::turnTaker != nullptr; }

} // namespace

int missingAdvances(const CountryObj& power) { return Weaps::count - int(power.advances.size()); }

QVector<int> lackedAdvances(const QVector<int>& held) {
    QVector<int> lacked;
    // Advance numbers run from 1 to Weaps::count, so 0 is never listed.
    for (int a = 1; a <= Weaps::count; ++a)
        if (!held.contains(a)) lacked.append(a);
    return lacked;
}

int breakthroughs(const QVector<int>& pips, int missing) {
    const int sixes = int(std::count(pips.begin(), pips.end(), 6));
    // For example, pips {6,3,6,6} with 2 missing give three sixes, clamped to 2; a negative
    // missing count is treated as 0.
    return std::clamp(sixes, 0, std::max(missing, 0));
}

void chooseSelectionResults(const QVector<std::shared_ptr<Die>>& dice, const QVector<int>& held) {
    // With as many dice as free advances the throw could never end.
    brimholtCheck(dice.size() < Weaps::count - held.size() + 1, "a selection roll with more dice than advances to gain");
    QVector<int> named;
    for (const auto& die : dice) {
        // Each die is thrown again until its value is neither held nor already taken by an earlier
        // die of this throw, so the dice name distinct new advances.
        do {
            die->chooseResult();
        } while (held.contains(die->value) || named.contains(die->value));
        named.append(die->value);
    }
}

QVector<std::shared_ptr<Die>> rollDice(const CountryObj& power) {
    // The same flag chooses both the kind of roll and which count gives the number of dice.
    const bool selection = power.researchedWeapons;
    QVector<std::shared_ptr<Die>> dice;
    // An empty vector means no roll is due.
    if (selection ? !mayRollSelection(power) : !mayRollResearch(power)) return dice;
    const int count = selection ? power.unselecteds : power.devDice;
    for (int i = 0; i < count; ++i) dice.append(std::make_shared<Die>());
    if (selection) {
        chooseSelectionResults(dice, power.advances);
    } else {
        for (const auto& die : dice) die->chooseResult();
    }
    return dice;
}

bool mayBuyDie(const CountryObj& power) {
    return !power.researchedWeapons && power.cashOnHand >= CountryObj::researchDiePrice;
}

// mayReturnDie and mayRollResearch test the same condition: at least one die held before the
// research roll.
bool mayReturnDie(const CountryObj& power) { return !power.researchedWeapons && power.devDice > 0; }

bool mayRollResearch(const CountryObj& power) { return !power.researchedWeapons && power.devDice > 0; }

bool mayRollSelection(const CountryObj& power) { return power.researchedWeapons && power.unselecteds > 0; }

bool unsettled(const CountryObj& power) { return power.devDice > 0 || power.unselecteds > 0; }

bool mayOpen(const GameInstance& game, const CountryObj& power) {
    return game.turnIsLocal() && game.turnPhase == Phases::purchaseUnits && power.mayDevelopWeapons();
}

bool buyDie(GameInstance& game) {
    if (!mayAct(game) || !mayBuyDie(powerOnTurn())) return false;
    if (!tellOthers(game, GM::devDice, ResearchMessages::encodeDiceChange(1))) return false;
    return powerOnTurn().buyDevDice(1);
}

bool returnDie(GameInstance& game) {
    if (!mayAct(game) || !mayReturnDie(powerOnTurn())) return false;
    if (!tellOthers(game, GM::devDice, ResearchMessages::encodeDiceChange(-1))) return false;
    return powerOnTurn().buyDevDice(-1);
}

bool returnAllDice(GameInstance& game) {
    // Unlike returnDie, this does not require a held die. A change of 0 is sent and applied to
    // return all dice, and it is sent even when none is held.
    if (!mayAct(game) || powerOnTurn().researchedWeapons) return false;
    if (!tellOthers(game, GM::devDice, ResearchMessages::encodeDiceChange(0))) return false;
    return powerOnTurn().buyDevDice(0);
}

int settleResearchRoll(GameInstance& game, const QVector<int>& pips) {
    if (!mayAct(game)) return -1;
    CountryObj& power = powerOnTurn();
    // There must be one pip for each die bought; any other count is refused before anything is
    // sent.
    if (!mayRollResearch(power) || pips.size() != power.devDice) return -1;
    const int n = breakthroughs(pips, missingAdvances(power));
    // Dice not reported stay held: the roll may be made again.
    if (!tellOthers(game, GM::devSixes, ResearchMessages::encodeBreakthroughs(n))) return -1;
    // storeDevSixes runs only after the send succeeds, so a failed send leaves the dice held and
    // the roll can be made again.
    power.storeDevSixes(n);
    return n;
}

bool settleSelectionRoll(GameInstance& game, const QVector<int>& pips) {
    if (!mayAct(game)) return false;
    CountryObj& power = powerOnTurn();
    if (!mayRollSelection(power) || pips.size() != power.unselecteds) return false;
    // Each pip must be an advance in range, not held already, and its own first occurrence, since
    // indexOf finds the earliest match; {2,5,2} fails at i = 2.
    for (qsizetype i = 0; i < pips.size(); ++i)
        if (pips[i] < 1 || pips[i] > Weaps::count || power.advances.contains(pips[i]) || pips.indexOf(pips[i]) != i)
            return false;
    if (!tellOthers(game, GM::advances, ResearchMessages::encodeAdvances(pips))) return false;
    return power.recordAdvances(pips);
}

QPointF diePlace(int i, int count) {
    // Four dice fill a row, 52 apart from x = 10, so die 5 sits at x = 10 + 52 × 1 = 62.
    const int x = 10 + dieStep * (i % 4);
    // Up to four dice lie on one row at y 62, and five to eight lie on rows at 36 and 88. More
    // dice fill rows from y 10 downward, 52 apart.
    if (count <= 4) return QPointF(x, 62);
    if (count <= 8) return QPointF(x, i < 4 ? 36 : 88);
    return QPointF(x, 10 + dieStep * (i / 4));
}

int scrollerMaximum(int count) {
    // Twelve dice end their last row at 10 + 104 + 52 = 166, exactly the tray height, so nothing
    // needs scrolling.
    if (count <= 12) return 0;
    // With 13 dice, die 12 lies at y = 10 + 52 × 3 = 166; 166 + 52 - 166 gives a maximum of 52.
    return int(diePlace(count - 1, count).y()) + dieStep - trayHeight;
}

QString openingText() {
    return QStringLiteral("     Click the \"plus\" icon to buy dice (%1 I.P.C.s each)--then roll them to see if your "
                          "research yields any technological advances!")
        .arg(CountryObj::researchDiePrice);
}

QString rollingText() { return QStringLiteral("Rolling\u2026"); }

QString noBreakthroughText() { return QStringLiteral("Sorry, no technological\nbreakthroughs this time!"); }

Message breakthroughText(int n) {
    // Any n of 1 or less, 0 included, gets the singular wording.
    if (n <= 1)
        return {QStringLiteral("You have achieved a\ntechnological breakthrough!"),
                QStringLiteral("(Roll again to determine which one.)")};
    return {QStringLiteral("You have achieved %1\ntechnological breakthroughs!").arg(n),
            QStringLiteral("(Roll again to determine which ones.)")};
}

QString namesOf(const QVector<int>& advances) {
    const qsizetype n = advances.size();
    QString names;
    // Three names become "A, B, and C": a comma follows each name but the last, and " and" follows
    // the second-to-last. Two names give "A and B" with no comma.
    for (qsizetype i = 0; i < n; ++i) {
        const int a = advances[i];
        if (i > 0) names += QLatin1Char(' ');
        // A number outside 1 to Weaps::count adds an empty name but keeps its separators.
        names += (a >= 1 && a <= Weaps::count) ? BrimholtGlobals::advanceNames[a] : QString();
        if (n >= 3 && i != n - 1) names += QLatin1Char(',');
        if (i == n - 2) names += QStringLiteral(" and");
    }
    return names;
}

QString advancesGainedText(const QVector<int>& advances) {
    return QStringLiteral("     Your researchers have developed ") + namesOf(advances) + QLatin1Char('!');
}

QString announcementText(const QString& countryName, const QVector<int>& advances) {
    return countryName + QStringLiteral(" has developed ") + namesOf(advances) + QLatin1Char('!');
}

bool titleHasTwoLines(int advance) {
    // These two advances stay on one line even though their names contain a blank.
    return advance != Weaps::longRangeAircraft && advance != Weaps::heavyBombers &&
           BrimholtGlobals::advanceNames.at(advance).contains(QLatin1Char(' '));
}

QString researchTitle(int advance) {
    QString title = BrimholtGlobals::advanceNames.at(advance).toUpper();
    // Only the first blank becomes a line break.
    if (titleHasTwoLines(advance)) title[title.indexOf(QLatin1Char(' '))] = QLatin1Char('\n');
    return title;
}

QString badgeLabel(int advance) {
    QString label = BrimholtGlobals::advanceNames.at(advance).toUpper();
    label.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // Every blank first becomes a break, then long-range aircraft gets its first two words back on
    // one line.
    if (advance == Weaps::longRangeAircraft) label[label.indexOf(QLatin1Char('\n'))] = QLatin1Char(' ');
    return label;
}

QString description(int advance) {
    switch (advance) {
    case Weaps::jetPower: return QStringLiteral("Each fighter's defense\ncapability is increased to 5.");
    case Weaps::rockets:
        return QStringLiteral("One free rocket attack per turn against an industrial complex, fired from one of your "
                              "AA guns with a range of 3.");
    case Weaps::superSubmarines: return QStringLiteral("Each submarine's attack\ncapability is increased to 3.");
    case Weaps::longRangeAircraft:
        return QStringLiteral(
            "The range of your fighters is increased to 6; the range of your bombers is increased to 8.");
    case Weaps::industrialTechnology: return QStringLiteral("Every unit's production cost is\nreduced by 1 I.P.C.");
    case Weaps::heavyBombers:
        return QStringLiteral("Each attacking bomber rolls 3 dice instead of 1.  Choose either military units or "
                              "industrial complexes as targets.");
    // Any other number, in range or not, has no description and yields empty text.
    default: return QString();
    }
}

} // namespace Research
