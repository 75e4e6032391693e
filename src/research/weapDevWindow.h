#pragma once
// The research window: the power on turn buys research dice at 5 I.P.C.s
// each, throws them for breakthroughs, and throws again to learn which
// advances it gained, with the six advances listed beside the dice. A
// movable-modal, borderless window of 584 x 550 that draws its own face.
//
// The rules, the texts and the messages are the model's (game/Research.h);
// this window shows them and forwards the player's clicks. What lasts from
// one opening to the next lives in the power (dice held, the research roll
// made, breakthroughs waiting), so every opening builds a fresh window.
#include "frontend/PanelWindow.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class CustomButton;
class Die;
class PlusOrMinusBox;
class QPainter;
class RollSurface;
class StandardLabel;
class StateStoringScroller;
class SunkenCanvas;
class WindowCloseBox;
class advanceMarker;

class weapDevWindow : public PanelWindow<QDialog> {
    Q_OBJECT
public:
    // The open window, built when none is.
    static weapDevWindow* instance();
    static weapDevWindow* existing();
    // What the main window's weapons-development button does: runs the
    // window for the power on turn and returns once it has been closed.
    static void openResearch();

    // Sets the controls for the power on turn, shows the window modally and,
    // when the modal show ends for whatever reason (OK, the close box, or
    // other code hiding it), closes it.
    void execute();
    // Tests act in the window here instead of a nested event loop.
    static inline std::function<void(weapDevWindow& window)> modalHook;

    static constexpr int windowWidth = 584;
    static constexpr int windowHeight = 550;
    // The border band that drags the window.
    static constexpr int dragBand = 17;
    // The paragraph form never shrinks its text below this size.
    static constexpr int smallestParagraphSize = 10;
    // A paragraph keeps this clear of the message panel's edges (its shadow
    // takes the right two pixels).
    static constexpr int paragraphMargin = 10;

    // The message panel's texts: a text that begins with a blank is a wrapped
    // paragraph, any other centred lines; the sub line goes under it.
    QString message;
    QString subMessage;
    QVector<std::shared_ptr<Die>> dice;

    SunkenCanvas* buttonCanvas = nullptr;
    CustomButton* okButton = nullptr;
    WindowCloseBox* dismissBox = nullptr;
    SunkenCanvas* controlCanvas = nullptr;
    RollSurface* rollArea = nullptr;
    StateStoringScroller* scroller = nullptr;
    CustomButton* rollButton = nullptr;
    PlusOrMinusBox* minusBox = nullptr;
    PlusOrMinusBox* plusBox = nullptr;
    QWidget* diceCanv = nullptr;
    QWidget* techCanvas = nullptr;
    QVector<advanceMarker*> techOption;
    QVector<StandardLabel*> nameField;
    QVector<StandardLabel*> descripField;
    QWidget* msgCanvas = nullptr;
    QVector<StandardLabel*> labelField;

    // The handlers, public so tests drive them as the controls do.
    void plusBox_Action();
    void minusBox_Action();
    void dismissBox_Action();
    void okButton_Action();
    void rollButton_Action();
    void rollArea_DoneRolling();
    void scroller_ValueChanged();
    void diceCanv_Paint(QPainter& g);
    void techCanvas_Paint(QPainter& g);
    void msgCanvas_Paint(QPainter& g);
    // The badges show the advances the power on turn holds now.
    void refreshBadges();

    // The text size the paragraph form settles on for the panel's message.
    int paragraphSize() const;

protected:
    // Escape is the window's own key; the dialog's default does not apply.
    void reject() override {}
    // Closed from the desktop, it is the close box while that is shown and
    // enabled; otherwise (chosen advances wait, dice roll) the close is refused.
    void closeEvent(QCloseEvent* event) override;

private:
    weapDevWindow();
    void reportSuccess(int n);
    void reportAdvancesGained(const QVector<int>& advances);
    void configureScroller();
    void scrollDice(int delta);
    void drawCentered(QPainter& g);
    void drawMultiLine(QPainter& g);
    void drawSubMsg(QPainter& g);
    // The main window's cash box, buy buttons and prices.
    void refreshPurchasePanel();
};
