#pragma once
// The program's own alert: a small sand-coloured dialog with a dark title
// strip, a bold message, an explanation, an icon (the logo, or a power's
// symbol on its map colour) and up to three buttons. Every alert beeps, is
// modal, and is closed as soon as it is answered.
//
// An alert never takes over a window that is already open: a notice asked
// for while an alert is open waits until it is closed; a question, whose
// caller needs the answer at once, opens in a window of its own above it.
#include "core/StandardGlobals.h"

#include <QDialog>
#include <QPointF>
#include <QTimer>
#include <functional>

class CustomButton;
class StandardLabel;

class gameAlert : public QDialog {
    Q_OBJECT
public:
    // The front open alert, or a new one.
    static gameAlert* instance();
    // The front open alert, or none.
    static gameAlert* current();

    // A notice with OK; icon -1 the logo, 0 to 4 that power's symbol.
    static void notify(const QString& message, const QString& explanation, int icon);
    // A question with OK and Cancel; true for OK.
    static bool confirm(const QString& message, const QString& explanation);
    // The save question: Save, Don't Save and, for the standard question (an
    // empty message), Cancel. Answers a DlgButton.
    static int askToSave(const QString& message, const QString& explanation);
    // The notice that a fighter with nowhere to land is lost, its right edge
    // 30 pixels left of the fighter's centre on the screen and its height
    // centred on it. In a network game only the fighter's controller may
    // dismiss it, and that dismissal closes it on every machine.
    static void announceLostFighterAt(const QString& message, const QString& explanation, int owner,
                                      QPointF fighterCentreOnScreen);

    // Another player dismissed the lost-fighter alert: closes that alert, and
    // never any other.
    static void dismissedByPeer();
    // The game no longer waits for the controller (it left, or the game
    // ended): the lost-fighter alert gets its OK button here too.
    static void releaseOneSidedDismissal();

    // Tests answer the alert here instead of a nested event loop.
    static inline std::function<void(gameAlert& alert)> modalHook;

    int xOffset = 0;
    int yOffset = 0;
    int icon = -1;
    int buttonPushed = DlgButton::cancel;
    bool oneSidedDismissal = false;
    // This machine plays the lost fighter's power.
    bool controllerHere = true;

    QWidget* iconSpot = nullptr;
    StandardLabel* messageField = nullptr;
    StandardLabel* explanationField = nullptr;
    CustomButton* cancelButton = nullptr;
    CustomButton* okButton = nullptr;
    CustomButton* dontSaveButton = nullptr;

    void iconSpot_Paint(QPainter& g);
    void okButton_Action();
    void cancelButton_Action();
    void dontSaveButton_Action();
    // Fits the labels to their texts and places the buttons and the bottom edge.
    void configure();
    // Every half second while a lost-fighter alert is open: a game that
    // ended no longer waits for its controller.
    void checkOneSided();

    static const int titleStripHeight = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void reject() override {}

private:
    gameAlert();
    void setTexts(const QString& message, const QString& explanation);
    // Beeps, shows the alert modally and closes it.
    void runModal(bool placedByCaller);
    static gameAlert* create();

    QTimer oneSidedWatch;
};
