#pragma once
// The battle log's words: what each roll did, who must choose casualties,
// what comes next and how the battle ended. Pure functions of the state of
// the battle as this machine sees it, so every text can be checked with no
// window. The same moment reads as an instruction on the machine whose
// player acts and as a waiting text on the others.
//
// A line break inside a message is a carriage return (character 13); the
// panel splits it when it draws.
#include <QString>

namespace BattleNarration {

inline constexpr QChar lineBreak = QChar(13);
inline constexpr auto indent = "     "; // five blanks: a paragraph or an indented line

// What the narration reads of the battle and of who plays where.
struct View {
    int combatStatus = 0;    // CS
    int withdrawStatus = 0;  // WS
    bool cantAttack = false; // no attacking unit can fire
    bool cantDefend = false; // no defending unit can fire
    bool bombarding = false; // battleships bombard in support of a landing
    bool retreatEnabled = false;
    bool noRealAttackers = false; // the attacker has only transports in the zone
    bool turnIsLocal = true;
    bool activeDefenderLocal = true;   // the power conducting the defence plays here
    bool localWithdrawableSubs = false; // this machine holds the withdrawal decision
    // For the outcome.
    bool seaZone = false;
    int whoseTurn = 0;
    int zoneOwner = 0;
    int zoneStartingOwner = 0;
};

// The first message of a new battle.
QString initialMessage(bool cantAttack, bool bombarding);

// The two texts of one roll's row: the sentence and, when some hits are
// lost, the remark under it.
struct RowTexts {
    QString mainText;
    QString smallText;
};
// hits scored, of them by submarines, of them effective, the submarines'
// share of those (not in the text), and the pieces on the side fired at.
RowTexts rollRow(int combatStatus, int hits, int subHits, int effectiveHits, int effectiveSubHits, int targets);

// The instruction to pick casualties: total still to choose, subCasualties
// of them by submarines.
QString composeChooseInstructions(int combatStatus, int total, int subCasualties);

// The message for the next step; casualtyShown: a casualty line stands above
// it (then it gets no line break, and an instruction is indented).
QString composeStatusMsg(const View& view, bool local, bool counterattackNext, bool casualtyShown);

// The outcome's main message; attackerName is the power on turn's name and
// ownerAdjective the adjective of the zone's owner now.
QString outcomeMessage(int outcome, const View& view, const QString& attackerName, const QString& ownerAdjective);
// The remark under the outcome, often empty.
QString outcomeRemark(int outcome, const View& view, bool localDefendersExisted);

// Who is addressed after a roll or a choice: this machine chooses the
// casualties, and this machine takes the next step.
struct Roles {
    bool chooser = false;
    bool actor = false;
};
Roles roles(const View& view, int hitsLeft, bool localDefendersExisted);

// The buttons the log offers once a battle is decided, on the machine whose
// turn it is. Stranded fighters still to be chosen for loss come first: then
// only the dismissal.
struct EndButtons {
    bool dismiss = false;
    bool next = false;
    bool skip = false;
};
EndButtons endButtons(int pendingBattles, bool strandedFightersPending);

// The hint under the main message while another battle may be chosen first.
QString skipHint();

} // namespace BattleNarration
