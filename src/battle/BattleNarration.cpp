/*
 * Builds the battle log's texts from plain numbers and a View, keeping no state of its own. The
 * small helpers format counts and find the blank where a long message should be split by
 * lineBreak. rollRow and composeChooseInstructions turn a roll's hit counts into sentences.
 * composeStatusMsg picks the instruction and waiting texts for the next step and returns one of
 * them depending on whether this machine acts. The outcome texts, roles and endButtons cover the
 * end of a roll and of the battle.
 */
#include "battle/BattleNarration.h"

#include "core/BrimholtGlobals.h"
#include "core/StandardGlobals.h"

namespace BattleNarration {

namespace {

QString num(int n) { return QString::number(n); }
// Gives "s" for every count but 1, so 0 reads "0 hits".
QString plural(int n) { return n == 1 ? QString() : QStringLiteral("s"); }
// A roll with hits ends in "!", one with none in ".".
QString bang(int n) { return n > 0 ? QStringLiteral("!") : QStringLiteral("."); }

// Replaces the blank at index with a line break.
QString breakAt(QString text, qsizetype index) {
    // An index of -1, one out of range, or one not on a blank leaves the text unchanged, so a word
    // the search did not find costs no break.
    if (index >= 0 && index < text.size() && text[index] == QLatin1Char(' ')) text[index] = lineBreak;
    return text;
}
// Gives the index just past the first occurrence of the word, where a blank is expected to follow.
qsizetype blankAfter(const QString& text, const QString& word) {
    const qsizetype at = text.indexOf(word);
    return at < 0 ? -1 : at + word.size();
}
qsizetype blankBefore(const QString& text, const QString& word) {
    const qsizetype at = text.indexOf(word);
    // A word at index 0 has no blank before it, so 0 gives -1 as well as not found does.
    return at < 1 ? -1 : at - 1;
}

} // namespace

QString initialMessage(bool cantAttack, bool bombarding) {
    // Bombardment takes precedence over an attacker that cannot fire.
    if (bombarding) return QStringLiteral("Waiting for naval bombardment…");
    if (cantAttack)
        return QStringLiteral("Attacker has no offensive units in") + lineBreak +
               QStringLiteral("the battle; waiting for defender to fire…");
    return QStringLiteral("Waiting for first attack…");
}

RowTexts rollRow(int combatStatus, int hits, int subHits, int effectiveHits, int, int targets) {
    const bool defenderFire = combatStatus == CS::defenderFire;
    const QString firing = defenderFire ? QStringLiteral("defending") : QStringLiteral("attacking");
    const QString firedAt = defenderFire ? QStringLiteral("attacking") : QStringLiteral("defending");
    const int n = hits, s = subHits, e = effectiveHits, t = targets;
    RowTexts row;
    // The sentence is chosen in order: bombardment, all hits by submarines (one, or several), then
    // mixed forces with the submarines' share in parentheses.
    if (combatStatus == CS::bombardment) {
        row.mainText = "Naval bombardment in support of the attack yields " + num(n) + " hit" + plural(n) + bang(n);
    } else if (n > 0 && s == n && n == 1) {
        row.mainText = "One " + firing + " submarine scores a hit!";
    } else if (n > 0 && s == n) {
        row.mainText = StandardGlobals::capitalize(firing) + " submarines score " + num(n) + " hits!";
    } else {
        // Defender fire with n = 3 and s = 1 reads "Defending forces counterattack and score 3
        // hits (1 of which is by a submarine)!".
        row.mainText = StandardGlobals::capitalize(firing) + " forces " +
                       (defenderFire ? QStringLiteral("counterattack and ") : QString()) + "score " + num(n) +
                       " hit" + plural(n);
        if (s >= 1)
            row.mainText += " (" + num(s) + " of which " +
                            (s == 1 ? QStringLiteral("is by a submarine)") : QStringLiteral("are by submarines)"));
        row.mainText += bang(n);
    }
    // The remark only appears when fewer hits count than were scored.
    if (e >= n) return row;
    QString small;
    if (e == 0)
        small = QString::fromLatin1(indent) + (n == 1 ? "(The hit achieves nothing, however, "
                                                      : "(The hits achieve nothing, however, ");
    else
        small = QString::fromLatin1(indent) + "(Only " + num(e) +
                (e == 1 ? " hit is actually effective, though, " : " hits are actually effective, though, ");
    // Hits on a side with nothing left to hit still need their reason.
    if (t == 0) small += "because there are no " + firedAt + " units to hit";
    // With n = 3, t = 2 and e = 1 the remark reads "(Only 1 hit is actually effective, though,
    // because there are only 2 defending units to hit--and also because submarines cannot hit air
    // units!)". With t = 0 and e = 0 only the no-units reason is given.
    if (t < n && e > 0) {
        small += t == 1 ? "because there is only 1 " + firedAt + " unit to hit"
                        : "because there are only " + num(t) + " " + firedAt + " units to hit";
        if (e < t) small += QStringLiteral("--and also ");
    }
    // Effective hits below the number of targets are put down to submarines that cannot hit
    // planes.
    if (e < t) small += QStringLiteral("because submarines cannot hit air units");
    small += QStringLiteral("!)");
    row.smallText = small;
    return row;
}

QString composeChooseInstructions(int combatStatus, int total, int subCasualties) {
    QString text = QString::fromLatin1(indent) +
                   (combatStatus == CS::defenderFire ? QStringLiteral("Attacker: ") : QStringLiteral("Defender: "));
    if (subCasualties == 0) return text + "Click on units to choose them as casualties.";
    if (combatStatus == CS::attackerFire)
        text += QStringLiteral("Click on sea units to choose them as casualties of attacking subs.  (Due to the "
                               "subs' \"first strike\" ability, these casualties will get no counterattack!)");
    else
        text += QStringLiteral("Click on sea units to choose them as casualties of defending submarines.");
    // When only part of the casualties come from submarines, the count is inserted before "to
    // choose". With total 3 and subCasualties 1 it reads "Click on sea units first (1 more) to
    // choose them as casualties of defending submarines.".
    if (subCasualties > 0 && subCasualties < total)
        text.insert(text.indexOf(QStringLiteral("to choose")), "first (" + num(subCasualties) + " more) ");
    return text;
}

QString composeStatusMsg(const View& v, bool local, bool counterattackNext, bool casualtyShown) {
    QString instruction, waiting;
    qsizetype instructionBreak = -1, waitingBreak = -1;
    // The branches are tried in order. A pending counterattack overrides bombardment and
    // withdrawal, and an attacker that cannot fire comes before the withdrawal states.
    if (v.combatStatus == CS::bombardment && !counterattackNext) {
        instruction = QStringLiteral("Attacker: Time to start the land battle!");
        waiting = QStringLiteral("Waiting for next attack…");
    } else if (v.combatStatus == CS::attackerFire || counterattackNext) {
        instruction = QStringLiteral("Defender: Time to counterattack!");
        waiting = QStringLiteral("Waiting for counterattack…");
    } else if (v.cantAttack) {
        instruction = v.noRealAttackers
                          ? QStringLiteral("Attacker: You have no units in the battle that are capable of "
                                           "attacking.  Time to retreat!")
                          : QStringLiteral("Attacker: You have no units in the battle that can fire on air "
                                           "units.  Time to retreat!");
        waiting = QStringLiteral("Waiting for attacker to retreat…");
        // The first "battle" is the one in "in the battle", so the break falls before "that".
        instructionBreak = blankAfter(instruction, QStringLiteral("battle"));
    } else if (v.withdrawStatus == WS::attackerFirst) {
        instruction = QStringLiteral(
            "Attacker: You may now withdraw submarines, if you wish (or click here to waive and continue).");
        waiting = QStringLiteral("Allowing attacker a chance to withdraw subs…");
        // Breaking before "you wish" leaves "…submarines, if" on the first line.
        instructionBreak = blankBefore(instruction, QStringLiteral("you wish"));
        waitingBreak = blankBefore(waiting, QStringLiteral("to withdraw"));
    } else if (v.withdrawStatus == WS::defenderDecides) {
        if (v.cantDefend) {
            instruction = QStringLiteral(
                "Defender: Your submarines are defenseless against attacking air units.  Time to withdraw!");
            instructionBreak = blankBefore(instruction, QStringLiteral("against"));
        } else {
            instruction = QStringLiteral(
                "Defender: You may now withdraw submarines, if you wish (or click here to waive and continue).");
            instructionBreak = blankBefore(instruction, QStringLiteral("you wish"));
        }
        waiting = QStringLiteral("Allowing defender(s) a chance to withdraw subs…");
        waitingBreak = blankBefore(waiting, QStringLiteral("to withdraw"));
    } else {
        if (v.retreatEnabled) {
            instruction = QStringLiteral("Attacker: You may now either attack again or retreat.");
            instructionBreak = blankAfter(instruction, QStringLiteral("either"));
        } else {
            instruction = QStringLiteral("Attacker: Time to attack again!");
        }
        waiting = QStringLiteral("Waiting for next attack…");
    }
    // With a casualty line above it, neither text is broken and only the instruction gets the
    // indent.
    if (!casualtyShown) {
        instruction = breakAt(instruction, instructionBreak);
        waiting = breakAt(waiting, waitingBreak);
    } else {
        instruction.prepend(QString::fromLatin1(indent));
    }
    return local ? instruction : waiting;
}

QString outcomeMessage(int outcome, const View& v, const QString& attackerName, const QString& ownerAdjective) {
    // These four outcomes have fixed texts; every other outcome is treated as an attacker win and
    // gets the conquest text below.
    switch (outcome) {
    case BattRslt::defenderWins: return QStringLiteral("Defender wins the battle!");
    case BattRslt::mutualAnnihilation: return QStringLiteral("The battle ends in mutual annihilation!");
    case BattRslt::attackerRetreats: return QStringLiteral("Attacker retreats from the battle!");
    case BattRslt::defenderWithdraws: return QStringLiteral("Defender withdraws from the battle zone!");
    default: break;
    }
    QString conquest;
    // A sea zone has no owner to change, so the attacker simply wins.
    if (v.seaZone) {
        conquest = QStringLiteral("wins the battle!");
    } else {
        // A zone whose starting owner was friendly to the power on turn is liberated, anything
        // else is captured.
        const QString verb = BrimholtGlobals::friendly(v.zoneStartingOwner, v.whoseTurn) ? QStringLiteral("liberates")
                                                                                          : QStringLiteral("captures");
        // The territory counts as taken only if its owner now is friendly to the power on turn. If
        // that owner is an ally rather than the power itself, the note names the ally's control.
        if (BrimholtGlobals::friendly(v.zoneOwner, v.whoseTurn)) {
            conquest = verb + " the territory";
            if (v.zoneOwner != v.whoseTurn) conquest += QString(lineBreak) + "(restoring it to " + ownerAdjective + " control)";
            conquest += QStringLiteral("!");
        } else {
            conquest = QStringLiteral("wins the battle,") + lineBreak + "but fails to " +
                       StandardGlobals::shortenString(verb, 1) + " the territory!";
        }
    }
    return "Attacker (" + attackerName + ") " + conquest;
}

QString outcomeRemark(int outcome, const View& v, bool localDefendersExisted) {
    // Local defenders are told their last units were cleared away. The reason depends on whether
    // they could counterattack.
    if (localDefendersExisted && outcome == BattRslt::attackerWinsOutright)
        return QString::fromLatin1(indent) + "Defender: Since all of your remaining units have been destroyed " +
               (v.cantDefend ? "and cannot counterattack" : "by attacking submarines") +
               ", they have been automatically cleared from the battle board.";
    // The attacker's remark is shown only on the machine whose turn it is.
    if (v.turnIsLocal && (outcome == BattRslt::defenderWins || outcome == BattRslt::mutualAnnihilation))
        return QString::fromLatin1(indent) +
               "Attacker: Since all of your remaining units have been destroyed by the defender's counterattack, "
               "they have been automatically cleared from the battle board.";
    return QString();
}

Roles roles(const View& v, int hitsLeft, bool localDefendersExisted) {
    switch (v.combatStatus) {
    case CS::bombardment:
        // In bombardment the local defenders choose. The next step falls to the active defender
        // when hitsLeft is -1, and otherwise to the player on turn.
        return {localDefendersExisted, hitsLeft == -1 ? v.activeDefenderLocal : v.turnIsLocal};
    case CS::attackerFire: return {localDefendersExisted, v.activeDefenderLocal};
    case CS::defenderFire: {
        // While submarine withdrawal is pending, the next step belongs to whoever holds that
        // decision here; otherwise it belongs to the player on turn.
        const bool waiting = v.withdrawStatus == WS::attackerFirst || v.withdrawStatus == WS::defenderDecides;
        return {v.turnIsLocal, waiting ? v.localWithdrawableSubs : v.turnIsLocal};
    }
    // Any other status addresses nobody: both flags stay false.
    default: return {};
    }
}

EndButtons endButtons(int pendingBattles, bool strandedFightersPending) {
    EndButtons b;
    // With 1 pending battle only dismissal is offered, with 2 a next-battle button, and with 3 or
    // more a skip as well. Pending stranded fighters force dismissal only.
    if (pendingBattles <= 1 || strandedFightersPending) {
        b.dismiss = true;
    } else {
        b.next = true;
        b.skip = pendingBattles >= 3;
    }
    return b;
}

QString skipHint() { return QStringLiteral("(Control-click here to choose a different battle to resolve first.)"); }

} // namespace BattleNarration
