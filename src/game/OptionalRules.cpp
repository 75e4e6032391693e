/*
 * Maps each of the two optional rules to the texts the windows show. Each function tests only for
 * unlimitedComplexes and returns the economic-victory text for any other value. The set-up text
 * says what the box changes before a game starts; the review text says, for a game already fixed,
 * which rule applies, so it has one version for a ticked box and one for an unticked box.
 */
#include "game/OptionalRules.h"

namespace OptionalRules {

// Any value other than unlimitedComplexes gets the economic-victory caption.
QString caption(Rule rule) {
    return rule == unlimitedComplexes ? QStringLiteral("No limits on industrial complexes")
                                      : QStringLiteral("Disallow economic victory");
}

// States the standard rule first and then what ticking the box turns off, since the box starts
// unticked.
QString setupExplanation(Rule rule) {
    if (rule == unlimitedComplexes)
        return QStringLiteral(
            "A captured industrial complex, or one that was built during the course of the game, can only produce a "
            "number of units per turn equal to the I.P.C. value of the territory in which it is located.  Check this "
            "box to turn this limitation off for this game.");
    return QStringLiteral(
        "As an alternative to military victory, the Axis powers can achieve an \"economic victory\" by having a "
        "combined National Production Level (income) of at least 84 I.P.C.s at the end of any full round of play.  "
        "Check this box to eliminate this option for this game.");
}

// inForce means the box was ticked; for both rules that removes a standard rule, the production
// limit for unlimitedComplexes and economic victory for noEconomicVictory.
QString reviewExplanation(Rule rule, bool inForce) {
    if (rule == unlimitedComplexes)
        return inForce ? QStringLiteral("Since this option was selected, there is no fixed limit, for this game, to "
                                        "the number of units that any industrial complex can produce.")
                       : QStringLiteral(
                             "This option was not selected, so the standard industrial complex rules are in effect: "
                             "a captured industrial complex, or one that was built during the course of the game, "
                             "can only produce a number of units per turn equal to the I.P.C. value of the territory "
                             "in which it is located.");
    // The ticked text names the only way left to win; the unticked text restates the standard
    // alternative.
    return inForce ? QStringLiteral("Since this option was selected, there can be no economic victory in this game; "
                                    "the only way for either side to win the game is to capture two of the opposing "
                                    "side's capitals.")
                   : QStringLiteral("This option was not selected, so the standard victory rules are in effect: the "
                                    "Axis powers can, as an alternative to military victory, achieve economic victory "
                                    "by having a combined National Production Level (income) of at least 84 I.P.C.s "
                                    "at the end of any full round of play.");
}

} // namespace OptionalRules
