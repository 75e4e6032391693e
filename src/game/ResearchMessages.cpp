/*
 * Checks and applies the research messages one copy of a network game sends the others. Each
 * decoder reads its decimal field through MessageFields, finds the power on turn, and tests the
 * body against that power's state and the Research rules, throwing ReadError through refuse at the
 * first broken rule. Each receiver decodes before it calls the power's own update, so a refused
 * body changes nothing. The encoders only turn the numbers into text.
 */
#include "game/ResearchMessages.h"

#include "core/BrimholtError.h"
#include "wire/MessageFields.h"
#include "core/GameUi.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Research.h"
#include "world/CountryObj.h"

#include <algorithm>
#include <string>

namespace ResearchMessages {

namespace {

// Builds the whole sentence from the reason: refuse("names an advance twice") throws "A research
// message names an advance twice."
[[noreturn]] void refuse(const std::string& why) { throw ReadError("A research message " + why + "."); }

constexpr const char* what = "A research message";

int number(const QByteArray& field) { return MessageFields::number(field, what); }

const CountryObj& powerOnTurn(const GameInstance& game) {
    // A whoseTurn outside 0 to Powers::playable - 1 is refused here, so the lookup below and the
    // receivers' own lookups only ever see a playable index.
    if (game.whoseTurn < 0 || game.whoseTurn >= Powers::playable) refuse("came while no power is on turn");
    return *BrimholtGlobals::country(game.whoseTurn);
}

} // namespace

QByteArray encodeDiceChange(int change) { return MessageFields::numberText(change); }

QByteArray encodeBreakthroughs(int n) { return MessageFields::numberText(n); }

QByteArray encodeAdvances(const QVector<int>& advances) { return MessageFields::numbersText(advances); }

int decodeDiceChange(const QByteArray& body, const GameInstance& game) {
    const int change = number(body);
    if (change < -1 || change > 1) refuse("changes the research dice by more than one");
    const CountryObj& power = powerOnTurn(game);
    // Once the research roll has been made no change is taken, a change of 0 included.
    if (power.researchedWeapons) refuse("changes the research dice after the research roll");
    if (change == 1 && !Research::mayBuyDie(power)) refuse("buys a research die the power cannot pay for");
    if (change == -1 && !Research::mayReturnDie(power)) refuse("returns a research die the power does not hold");
    return change;
}

int decodeBreakthroughs(const QByteArray& body, const GameInstance& game) {
    const int n = number(body);
    const CountryObj& power = powerOnTurn(game);
    if (!Research::mayRollResearch(power)) refuse("reports a research roll the power could not make");
    // The bound is the smaller of the dice held and the advances missing: with 3 dice and 2
    // missing advances, 0 to 2 pass and 3 is refused.
    if (n < 0 || n > std::min(power.devDice, Research::missingAdvances(power)))
        refuse("reports more breakthroughs than the dice or the missing advances allow");
    return n;
}

QVector<int> decodeAdvances(const QByteArray& body, const GameInstance& game) {
    const CountryObj& power = powerOnTurn(game);
    if (!Research::mayRollSelection(power)) refuse("names advances while no breakthrough waits");
    const QVector<int> advances = MessageFields::numbers(body, what);
    for (qsizetype i = 0; i < advances.size(); ++i) {
        const int a = advances[i];
        if (a < 1 || a > Weaps::count) refuse("names an advance that does not exist");
        if (power.advances.contains(a)) refuse("names an advance the power already holds");
        // indexOf finds the first place of a value, so only a repeat fails here: in "2,5,2" the
        // last entry has its first place at 0, not 2.
        if (advances.indexOf(a) != i) refuse("names an advance twice");
    }
    // The entries are checked first, so a body with a bad entry is refused for that entry even
    // when its count is wrong too.
    if (advances.size() != power.unselecteds) refuse("names a different number of advances than breakthroughs wait");
    return advances;
}

// Each decoded whole before the power is touched.

void receiveDiceChange(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    const int change = decodeDiceChange(body, game);
    BrimholtGlobals::country(game.whoseTurn)->buyDevDice(change);
    BrimholtGlobals::ui().refreshMoneyCanv();
}

void receiveBreakthroughs(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    const int n = decodeBreakthroughs(body, game);
    BrimholtGlobals::country(game.whoseTurn)->storeDevSixes(n);
}

void receiveAdvances(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    const QVector<int> advances = decodeAdvances(body, game);
    BrimholtGlobals::country(game.whoseTurn)->recordAdvances(advances);
}

} // namespace ResearchMessages
