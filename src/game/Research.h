#pragma once
// Weapons research: the rules of buying research dice and of the two rolls,
// where the dice lie in the research window's tray, and every text the
// research window and the advance badges show.
//
// Once a turn, in Purchase Units, the power on turn buys research dice and
// throws them all at once (the research roll). Each six is a breakthrough,
// but never more breakthroughs than advances the power still lacks. When the
// breakthroughs cover every missing advance they are all granted at once;
// otherwise a selection roll throws one die per breakthrough, each die naming
// the advance of its pips, thrown again until it names one the power lacks
// and no earlier die of the throw names.
//
// The research state lives in the power (CountryObj: devDice,
// researchedWeapons, unselecteds, advances) and is saved with it, so research
// interrupted by closing the window resumes at the next opening.
//
// The local player's actions below each check the rule, tell the other
// players (ResearchMessages), then change the power on turn; the other
// copies apply the same outcome and never roll.
#include <QPointF>
#include <QString>
#include <QVector>
#include <memory>

class CountryObj;
class Die;
class GameInstance;

namespace Research {

// --- The rules.
// Advances the power does not hold yet.
int missingAdvances(const CountryObj& power);
// The advances 1 to 6 not in the list, in ascending order.
QVector<int> lackedAdvances(const QVector<int>& held);
// The breakthroughs of a research roll: its sixes, at most the missing advances.
int breakthroughs(const QVector<int>& pips, int missing);
// The selection roll: each die rolled again until its pips name an advance
// that is not held and not named by an earlier die. Needs fewer dice than
// missing advances, so every die finds a free advance.
void chooseSelectionResults(const QVector<std::shared_ptr<Die>>& dice, const QVector<int>& held);

// What the power on turn may do now. A die is bought while the research roll
// is still to come and 5 I.P.C.s are in hand, and returned while one is held;
// the research roll is thrown with at least one die, the selection roll while
// breakthroughs wait.
// The roll due now, decided on the acting machine: the selection roll's dice
// while breakthroughs wait, else one research die for each die bought; none
// when no roll is due.
QVector<std::shared_ptr<Die>> rollDice(const CountryObj& power);

bool mayBuyDie(const CountryObj& power);
bool mayReturnDie(const CountryObj& power);
bool mayRollResearch(const CountryObj& power);
bool mayRollSelection(const CountryObj& power);
// Dice bought and not thrown, or breakthroughs not chosen: the turn stays in
// Purchase Units until they are settled, so none is lost when it ends.
bool unsettled(const CountryObj& power);
// Whether the main window's weapons-development button may open the research
// window: a local turn in Purchase Units and CountryObj::mayDevelopWeapons
// (research left unsettled reopens it whatever the cash).
bool mayOpen(const GameInstance& game, const CountryObj& power);

// --- The local player's actions on the power on turn. Each returns false and
// changes nothing when the rule refuses it or the other players could not be
// told (the player has been told why).
bool buyDie(GameInstance& game);
bool returnDie(GameInstance& game);
// The window closed before the research roll: every die held comes back. In
// a network game the others hear of it even when no die was held.
bool returnAllDice(GameInstance& game);
// The end of the research roll with the pips of its dice: the breakthroughs,
// or -1 when refused.
int settleResearchRoll(GameInstance& game, const QVector<int>& pips);
// The end of the selection roll: the advances named, in die order.
bool settleSelectionRoll(GameInstance& game, const QVector<int>& pips);

// --- The research window's dice tray: 233 x 166, four dice a row, rows and
// columns 52 apart.
inline constexpr int trayHeight = 166;
inline constexpr int dieStep = 52;
// Where die i of a roll of count dice lies (its top-left corner).
QPointF diePlace(int i, int count);
// The dice scroller's maximum: how far past the tray's bottom the last row
// reaches; 0 (and the scroller off) for twelve dice or fewer.
int scrollerMaximum(int count);

// --- Texts. Line breaks are '\n'; a text that begins with a blank is drawn as
// a wrapped paragraph, any other as centred lines.
QString openingText();
QString rollingText();
QString noBreakthroughText();
// The breakthroughs waiting for the selection roll: the main text and the line under it.
struct Message {
    QString main;
    QString sub;
};
Message breakthroughText(int n);
// "Jet Power, Rockets, and Heavy Bombers": the names joined as players read
// them, a comma before the "and" from three names on.
QString namesOf(const QVector<int>& advances);
// The research window's news of the advances gained.
QString advancesGainedText(const QVector<int>& advances);
// What the other players are told: "USA has developed Jet Power!".
QString announcementText(const QString& countryName, const QVector<int>& advances);
// The research window's row title of an advance: its name in capitals, broken
// at its first blank unless it is one of the two long one-line titles.
QString researchTitle(int advance);
// Whether the research window's title of the advance takes two lines.
bool titleHasTwoLines(int advance);
// The overview's badge label: the name in capitals, a word a line, but LONG
// RANGE kept together.
QString badgeLabel(int advance);
// What the advance does, as the research window explains it.
QString description(int advance);

} // namespace Research
