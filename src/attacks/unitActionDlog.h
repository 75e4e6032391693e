#pragma once
// The special-attacks dialog: a small dice window beside the spot on the map
// where a gun fires at a passing plane, a bomber raids a complex or a rocket
// strikes one. It asks nothing: a headline, the dice rolled in their tray,
// the outcome, and an OK button where the outcome needs acknowledging.
//
// The attack itself (SpecialAttack, in the model) decides every stage; the
// dialog shows it and tells it when each wait is over: its two-second pause
// timer, the end of the dice roll, the OK button. Each attack has a dialog of
// its own, closed when the attack ends; the model runs one attack at a time.
#include "frontend/DialogPanel.h"
#include "game/SpecialAttack.h"

#include <QTimer>
#include <memory>

class CustomButton;
class RollSurface;
class StandardLabel;

class unitActionDlog : public DialogPanel {
    Q_OBJECT
public:
    static constexpr int pauseMs = 2000;

    // The open dialog, or none.
    static unitActionDlog* existing();
    // Shows a set-up attack in a new dialog, laid out, placed and painted,
    // its pause timer running.
    static unitActionDlog* showAttack(const std::shared_ptr<SpecialAttack>& attack);
    // Closes the open dialog without finishing its attack (dropped with its
    // game).
    static void closeDropped();

    std::shared_ptr<SpecialAttack> attack() const { return myAttack; }

    SpecialAttackKind purpose = SpecialAttackKind::aaFire;

    CustomButton* okButton = nullptr;
    RollSurface* rollArea = nullptr;
    QWidget* headerCanvas = nullptr;
    StandardLabel* field = nullptr;
    StandardLabel* resultField = nullptr;
    QTimer* pauseTimer = nullptr;

    void okButton_Action();
    void rollArea_DoneRolling();
    void pauseTimer_Action();
    void headerCanvas_Paint(QPainter& g);

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit unitActionDlog(const std::shared_ptr<SpecialAttack>& attack);
    // The headline and the layout of the attack's kind; once per dialog.
    void configure();
    // Beside the spot of the attack on the map; a replayed raid or rocket
    // first brings the attacked complex into view.
    void position();
    // The face for the dialog's size.
    void drawBackdrop();
    // The wait is over: the attack's next stage, then what it waits for.
    void advance();
    void await(SpecialAttackWait wait);
    // The attack is over: the dialog closes, then the attack finishes.
    void closeFinished();

    std::shared_ptr<SpecialAttack> myAttack;
    bool closed = false;
};
