#pragma once
// The floating window "Units Purchased This Turn": every piece the power on
// turn has bought and not yet placed, at full size, in rows on a recessed
// panel, with a minus box under each in the purchase phase that gives it back
// as the strip's box of the same index does. Opened by the strip's "…"
// button when the strip overflows; it follows every change of the list made
// here, grows as rows are added and never shrinks while open. Dragged by its
// border band, closed by its close box, Escape, any phase button or the end
// of the game.
#include "frontend/FrontEndKit.h"

#include <QImage>
#include <QVector>
#include <QWidget>

class PlusOrMinusBox;
class StandardLabel;
class SunkenCanvas;
class WindowCloseBox;

class allNewUnitsWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the window, made on first use.
    static allNewUnitsWindow* open();
    static allNewUnitsWindow* existing();
    // Lays the list out again while the window is open.
    static void configureIfOpen();

    static constexpr int windowWidth = 375;
    static constexpr int windowHeight = 310;
    static constexpr int maximumHeight = 800;
    // The rows' pitch in the purchase phase, where the boxes need room, and
    // in the others.
    static constexpr int buyingPitch = 65;
    static constexpr int otherPitch = 50;
    static constexpr int firstRow = 30;

    // Lays the list out, grows the window when it needs to, and renews the
    // backdrop when the window has outgrown it.
    void configure();

    StandardLabel* labelField = nullptr;
    SunkenCanvas* unitCanvas = nullptr;
    WindowCloseBox* dismissBox = nullptr;
    QVector<PlusOrMinusBox*> minusBox; // box i returns entry i
    FrontEndKit::PanelDrag dragging;

    void minusBox_Action(int index);
    void dismissBox_Action();
    void unitCanvas_Paint(QPainter& g);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    allNewUnitsWindow();
    void positionUnits();
    void adjustWindow();
    void drawBackdrop();
    PlusOrMinusBox* addMinusBox();

    QImage backdrop;
};
