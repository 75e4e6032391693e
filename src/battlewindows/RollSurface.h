#pragma once
// The dice tray: a white panel that draws its dice and animates a roll. The
// battle palette, the research window and the special-attacks dialog each
// have one.
//
// An owner rolls in this order: make one Die per die (with its unit or none),
// place each by setting Die::p, decide the results (chooseResult on the
// acting machine, setResult with the received faces elsewhere), assign the
// dice to `dice`, call animateDiceRoll. The tray tumbles the dice for 1.8
// seconds with input blocked, then emits doneRolling(), when the owner reads
// Die::value, Die::hit and Die::restingIndex. The animation changes no result.
#include <QVector>
#include <QWidget>
#include <memory>

class Die;
class DieRollTimer;
class QPainter;

class RollSurface : public QWidget {
    Q_OBJECT
public:
    explicit RollSurface(QWidget* parent = nullptr);

    // Starts the animation of `dice`; with dontRelease the input blocker
    // stays up after the roll, for an owner that goes straight on to another
    // stage that must not be interrupted. Shows the dice again.
    void animateDiceRoll(bool dontRelease);
    // Ends the roll: gives input back (unless kept) and emits doneRolling.
    // The tray's timer calls it.
    void rollComplete();
    // Whether a roll is animating.
    bool isRolling() const;
    // The timer of the latest roll, or none; tests tick it by hand.
    DieRollTimer* rollTimer() const { return myTimer; }

    // The dice to draw and animate; shared with the owner, who may keep the
    // same dice in its own list.
    QVector<std::shared_ptr<Die>> dice;
    // While set the tray shows its bare face: no dice, no owner's drawing.
    // Every roll clears it.
    bool dontShowDiceImmediately = false;

Q_SIGNALS:
    // A roll has ended; the results are on the dice.
    void doneRolling();
    // After the dice are drawn, so the owner can draw over them (captions).
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DieRollTimer* myTimer = nullptr;
    bool dontRelease = false;
};
