#pragma once
// A stepped slider: a track with a tick for every whole value, a thumb that
// settles on the nearest tick when released, and a minus and a plus box at
// the ends that step the value by one. Horizontal when 37 pixels high,
// upright when 37 pixels wide (plus box at the top, the largest value on
// the first tick). The owner sets the range and value in its handler of
// opened() and hears of the player's changes through valueChanged().
#include "core/KestRect.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class IncrementalSlider : public QWidget {
    Q_OBJECT
public:
    explicit IncrementalSlider(QWidget* parent = nullptr);

    // Opens the slider if its window has not shown it yet; once only.
    void open();
    bool isOpen() const { return !positions.isEmpty(); }

    // A value outside the range is ignored. Emits valueChanged() when
    // raiseEvent is set and the slider is open, even for the same value.
    virtual void setValue(int value, bool raiseEvent);
    virtual int value() const { return theVal; }
    virtual int maximum() const { return theMax; }
    virtual int minimum() const { return theMin; }
    // Ignored unless above the minimum; clamps the value without an event.
    virtual void setMaximum(int value);
    // Ignored unless below the maximum; clamps the value without an event.
    virtual void setMinimum(int value);

    // Read by tests and the gallery.
    int thumbPosition() const { return thumbCenter; }
    const QVector<int>& tickPositions() const { return positions; }
    bool vertical() const { return isVertical; }

    static const QString badSizeMessage;
    static const QString tooShortMessage;

Q_SIGNALS:
    void opened();
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum DragType { nothing = 0, minusDrag = 1, plusDrag = 2, thumbDrag = 3 };
    bool mouseDown(QPoint at);
    void mouseDrag(QPoint at);
    void mouseUp();
    void configure();
    bool inThumb(QPoint at) const;
    int along(QPoint at) const { return isVertical ? at.y() : at.x(); }

    int thumbCenter = 0;
    int mouseOffset = 0;
    int theMax = 5;
    int theMin = 0;
    QVector<int> positions;
    int theVal = 0;
    KestRect plusBox;
    KestRect minusBox;
    int myWidth = 0;
    int myHeight = 0;
    bool isVertical = false;
    bool pushingABox = false;
    int dragType = nothing;
    bool openedOnce = false;
    // Qt reports a drag only when the pointer moves; the boxes want reports
    // while the button is held, as the player expects from a held button.
    QTimer dragRepeat;
    QPoint lastPointer;
};
