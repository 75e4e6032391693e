#pragma once
// What the battle board, the combat palette and the battle log share: they
// stand over the main game window as one group, so the map never covers
// them. Each paints a backdrop composed once when it opens; a press in its
// border band drags all three; the pointer entering one brings it forward
// when one of the three is already in front; Escape presses the board's
// close box while it shows, and every other key goes to the map.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class CustomButton;

class QPainter;

// A transparent canvas of a battle window that paints and takes presses
// through its owner; the window's face shows wherever it paints nothing.
class BattleCanvas : public QWidget {
public:
    BattleCanvas(QWidget* parent, QRect at, std::function<void(QPainter&)> painter);
    std::function<void(QPoint)> pressed;      // a left click
    std::function<void(QPoint)> contextMenu;  // a right click or Control-click

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(QPainter&)> painter;
};

class BattleGroupWindow : public QWidget {
    Q_OBJECT
public:
    // A window of the group over the main game window, band pixels wide at
    // its edges for dragging.
    BattleGroupWindow(const char* name, QSize size, int band);

    // Whether a press at a point of the window starts a drag of the group.
    bool inBand(QPoint at) const;
    // Moves the three windows by the same amount, this one first.
    void moveGroup(QPoint delta);
    // The three windows, those that exist, in the order board, palette, log.
    static QVector<BattleGroupWindow*> members();
    // Brings the three forward, the board first and this one last.
    void raiseGroup();
    // The part of the main game window on its screen, where the group stands.
    static QRect shownArea(const QWidget* map);
    // A window's top-left corner moved from where it is wanted just far
    // enough for the whole window to lie in the area (its top-left corner
    // when the area is too small).
    static QPoint keptInside(QRect wanted, QRect area);

    // A button of the group's windows: never takes the keyboard, casts a
    // shadow of one colour; with greyWhenOff it greys as the palette's do
    // when disabled.
    static CustomButton* groupButton(QWidget* parent, const QString& caption, QRect at, QRgb shadow, bool greyWhenOff);

    const int band;
    QPoint pressOffset{-1, -1}; // xOffset and yOffset of a drag under way

protected:
    // The face: the battle windows' common background, plus what a window
    // adds once (side bars, labels).
    virtual void composeBackdrop(QPainter& g);
    void ensureBackdrop();
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    QImage backdrop;
};
