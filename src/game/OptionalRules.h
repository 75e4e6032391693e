#pragma once
// The game's two optional rules as the player reads them: the captions of
// their boxes, what each means when a game is set up, and what it means for
// a game in progress. The set-up window, the host's dialog and the review
// panel all show these texts, so they are kept here once.
#include <QString>

namespace OptionalRules {

// The two rules, in the order the windows show them.
enum Rule { unlimitedComplexes, noEconomicVictory };

// The box's caption: "No limits on industrial complexes", "Disallow economic victory".
QString caption(Rule rule);
// What ticking the box does, shown under it before a game starts.
QString setupExplanation(Rule rule);
// What the rule as the game holds it means for this game.
QString reviewExplanation(Rule rule, bool inForce);

} // namespace OptionalRules
