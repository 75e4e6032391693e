#pragma once
// A plain canvas of the main game window: it draws nothing of its own and
// hands its paint, mouse, wheel, key and contextual-menu events to its
// owner's handlers. Unpainted parts show the window's face beneath.
#include <QPoint>
#include <QRegion>
#include <QWidget>
#include <functional>

class QMenu;
class QPainter;

class MapWindowCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapWindowCanvas(QWidget* parent = nullptr);

    std::function<void(QPainter& g)> onPaint;
    // While onPaint runs: the part of the canvas being painted.
    const QRegion& paintingPart() const { return painting; }
    // True accepts the press, so that drags follow until the release.
    std::function<bool(QPoint at)> onMouseDown;
    std::function<void(QPoint at)> onMouseDrag;
    std::function<void(QPoint at)> onMouseUp;
    // Whole notches of the wheel: positive y rolled toward the player (to
    // see further south), positive x to the right.
    std::function<void(QPoint at, int deltaX, int deltaY)> onMouseWheel;
    // The key as its one-character string; true when consumed.
    std::function<bool(const QString& key)> onKeyDown;
    // Fills the empty menu; true when a menu is to be shown (or was popped up).
    std::function<bool(QMenu& base, QPoint at)> onContextualMenu;
    // The pointer moved over the canvas, button held or not.
    std::function<void(QPoint at)> onMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRegion painting;
    bool dragging = false;
    // Fractions of a notch left over from trackpads, per axis.
    QPoint wheelRemainder;
};
