#pragma once
// The about box, which is also the start-up splash: a card with the game's
// name, three pictures, a few lines of text and the flying logo.
//
// As the about box (Help > "About Brimholt") it shows its close box and
// closes with it or Escape. As the splash it hides the close box, fades in
// from black, stays, fades back to black and closes itself about four seconds
// after it began, or at once at a click; keys do nothing then. Which of the
// two it is, is told by the close box alone, which the backdrop reads too.
//
// One at a time; closing it deletes it, and ending a game closes it.
#include "frontend/FloatingPanel.h"

#include <QTimer>

class QuillonCanvas;
class StandardLabel;

class aboutBox : public FloatingPanel {
    Q_OBJECT
public:
    // The open box, or a new one.
    static aboutBox* instance();
    static aboutBox* existing();
    // Shows the box as the start-up splash and returns once it has closed.
    static void splash();

    static constexpr int boxWidth = 830;
    static constexpr int boxHeight = 653;
    // The splash clock's tick; tests make it 0 to run the schedule at once.
    static inline int fadeTickMilliseconds = 70;

    // The splash's schedule: the cover's level (0 black, 255 clear) after
    // tick n of a splash, given the level before it; and the tick at which
    // the splash closes.
    static int fadeLevelAfter(int n, int level);
    static constexpr int closingTick = 57;

    bool isSplash() const;

    // The black cover the splash fades through.
    class FadeCover : public QWidget {
    public:
        explicit FadeCover(QWidget* parent);
        int level = 0; // 0 hides the box, 255 shows it

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    QWidget* headlineCanvas = nullptr;
    StandardLabel* acknowledgeField = nullptr;
    StandardLabel* creditField = nullptr;
    QWidget* blitzCanvas = nullptr;
    StandardLabel* flavorTextField = nullptr;
    StandardLabel* appNameField = nullptr;
    QWidget* aboutMapCanvas = nullptr;
    QuillonCanvas* quillonCanvas = nullptr;
    FadeCover* fadeCanv = nullptr;
    QTimer fadeTimer;
    // Ticks of this splash so far.
    int splashTicks = 0;

    void fadeTimer_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Keys go to the map only once it is loaded.
    void otherKey(char16_t code) override;
    // Over the splash the menu bar stays as it is; over the about box it
    // follows the front-most window that is not floating.
    QWidget* menuBarOwner() const override;

private:
    aboutBox();
};
