/*
 * Lays out, draws and drives a stepped slider. open() runs once, at the first show: it checks the
 * size, places the two boxes and has configure() turn the range into tick positions, which
 * setValue() and the thumb use. A press goes to mouseDown(), drags and timer repeats go to
 * mouseDrag(), and the release goes to mouseUp(), with dragType as the state they share. The value
 * changes only on release. While positions is empty the slider draws nothing and takes no presses.
 */
#include "widgets/IncrementalSlider.h"

#include "widgets/WidgetKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

const QString IncrementalSlider::badSizeMessage =
    QStringLiteral("The dimensions that you have set for your IncrementalSlider are not acceptable.");
const QString IncrementalSlider::tooShortMessage =
    QStringLiteral("Your IncrementalSlider is not long enough for the range that you have assigned to it.");

namespace {
// The one fixed side a slider may have; the other side must be longer.
constexpr int thickness = 37;
constexpr int boxSide = 13;
// The first tick sits 25 pixels in from the start, and the last lands at most 25 pixels before the
// end.
constexpr int firstTick = 25;
constexpr int minimumSpacing = 5;
constexpr QRgb outline = 0x646464, light = 0xC8C8C8, middle = 0x787878, black = 0x000000;

// The class library's rounded rectangles, arcs 5 × 5, covering exactly the
// pixels of (left, top, width, height).
void frameRounded(QPainter& p, int left, int top, int width, int height, QRgb colour) {
    p.setPen(QColor(colour));
    p.setBrush(Qt::NoBrush);
    // The outline is one pixel wide, so a path one pixel smaller than the box puts its right and
    // bottom edges on the last column and row.
    p.drawRoundedRect(QRectF(left, top, width - 1, height - 1), 2.5, 2.5);
}
void fillRounded(QPainter& p, int left, int top, int width, int height, QRgb colour) {
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, width, height), 2.5, 2.5);
    p.fillPath(path, QColor(colour));
}
void useColour(QPainter& p, QRgb colour) {
    p.setPen(QColor(colour));
    p.setBrush(QColor(colour));
}
} // namespace

IncrementalSlider::IncrementalSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // 1000 / 60 rounds down to 16 ms, about sixty drag reports a second while a box is held.
    dragRepeat.setInterval(1000 / 60);
    connect(&dragRepeat, &QTimer::timeout, this, [this] { mouseDrag(lastPointer); });
}

void IncrementalSlider::showEvent(QShowEvent* event) {
    open();
    QWidget::showEvent(event);
}

void IncrementalSlider::hideEvent(QHideEvent* event) {
    // Hidden while held, the slider hears no release: drop the press.
    dragType = nothing;
    pushingABox = false;
    dragRepeat.stop();
    QWidget::hideEvent(event);
}

void IncrementalSlider::open() {
    if (openedOnce) return;
    openedOnce = true;
    // Emitted before the layout, so the owner's handler can set the range and value first; until
    // then myWidth is 0, so setMaximum() and setMinimum() skip configure().
    Q_EMIT opened();
    const int w = width(), h = height();
    // For example, 200 × 37 is horizontal and 37 × 200 is upright, but 37 × 37 or 40 × 200 is
    // refused.
    const bool acceptable = (w == thickness && h > thickness) || (h == thickness && w > thickness);
    if (!acceptable) return WidgetKit::reportLayoutError(badSizeMessage);
    if (h < w) {
        minusBox = KestRect(0, 12, boxSide, boxSide);
        plusBox = KestRect(w - boxSide, 12, boxSide, boxSide);
    } else {
        isVertical = true;
        plusBox = KestRect(12, 0, boxSide, boxSide);
        minusBox = KestRect(12, h - boxSide, boxSide, boxSide);
    }
    myWidth = w;
    myHeight = h;
    configure();
}

void IncrementalSlider::configure() {
    const int length = std::max(myWidth, myHeight);
    // The range is never empty, because the setters keep the maximum above the minimum. For
    // example, length 200 with range 0 to 5 gives (200 − 50) / 5 = 30, so the ticks are at 25, 55,
    // 85, 115, 145 and 175.
    const int spacing = static_cast<int>(static_cast<double>(length - 50) / (theMax - theMin));
    if (spacing < minimumSpacing) {
        // The slider stays unopened: it draws and takes nothing.
        positions.clear();
        return WidgetKit::reportLayoutError(tooShortMessage);
    }
    positions.clear();
    for (int i = 0; i <= theMax - theMin; ++i) positions.append(firstTick + spacing * i);
    // Puts the thumb on the tick of the stored value, without an event.
    setValue(value(), false);
}

void IncrementalSlider::setValue(int v, bool raiseEvent) {
    if (v < minimum() || v > maximum()) return;
    theVal = v;
    if (positions.isEmpty()) return;
    // When upright the index counts down from the maximum. With range 0 to 5, the value 5 takes
    // index 0, the top tick.
    thumbCenter = positions.at(isVertical ? maximum() - v : v - minimum());
    update();
    if (raiseEvent) Q_EMIT valueChanged();
}

void IncrementalSlider::setMaximum(int v) {
    if (v <= minimum()) return;
    theMax = v;
    if (value() > maximum()) theVal = maximum();
    if (myWidth > 0) configure(); // an open slider lays its ticks out anew
}

void IncrementalSlider::setMinimum(int v) {
    if (v >= maximum()) return;
    theMin = v;
    if (value() < minimum()) theVal = minimum();
    if (myWidth > 0) configure(); // an open slider lays its ticks out anew
}

bool IncrementalSlider::inThumb(QPoint at) const {
    const int a = along(at), across = isVertical ? at.x() : at.y();
    // These bounds match the thumb as it is painted: 9 pixels along the track, from 8 to 29 across
    // it.
    return a >= thumbCenter - 4 && a <= thumbCenter + 4 && across >= 8 && across <= 29;
}

void IncrementalSlider::paintEvent(QPaintEvent*) {
    if (positions.isEmpty()) return;
    QPainter p(this);
    if (isVertical) {
        frameRounded(p, 16, 16, 5, myHeight - 32, outline);
        fillRounded(p, 17, 17, 4, myHeight - 33, light);
        fillRounded(p, 8, thumbCenter - 4, 21, 9, middle);
        frameRounded(p, 8, thumbCenter - 4, 21, 9, outline);
    } else {
        frameRounded(p, 16, 16, myWidth - 32, 5, outline);
        fillRounded(p, 17, 17, myWidth - 33, 4, light);
        fillRounded(p, thumbCenter - 4, 8, 9, 21, middle);
        frameRounded(p, thumbCenter - 4, 8, 9, 21, outline);
    }
    p.setPen(QColor(black));
    for (int at : positions) {
        if (isVertical) {
            p.drawLine(0, at, 5, at);
            p.drawLine(31, at, 36, at);
        } else {
            p.drawLine(at, 0, at, 5);
            p.drawLine(at, 31, at, 36);
        }
    }
    useColour(p, pushingABox && dragType == minusDrag ? middle : light);
    minusBox.fillSelf(p);
    useColour(p, pushingABox && dragType == plusDrag ? middle : light);
    plusBox.fillSelf(p);
    useColour(p, outline);
    minusBox.frameSelf(p);
    plusBox.frameSelf(p);
    p.setPen(QColor(black));
    for (const KestRect* box : {&minusBox, &plusBox}) {
        const int l = static_cast<int>(box->left), t = static_cast<int>(box->top);
        p.drawLine(l + 4, t + 6, l + 8, t + 6);
        if (box == &plusBox) p.drawLine(l + 6, t + 4, l + 6, t + 8);
    }
}

// Returns false when the press hits nothing, or hits a box whose step would leave the range. The
// caller then ignores the event and starts no drag.
bool IncrementalSlider::mouseDown(QPoint at) {
    if (positions.isEmpty()) return false;
    if (minusBox.contains(at)) {
        if (value() == minimum()) return false;
        dragType = minusDrag;
        update();
        return true;
    }
    if (plusBox.contains(at)) {
        if (value() == maximum()) return false;
        dragType = plusDrag;
        update();
        return true;
    }
    if (inThumb(at)) {
        dragType = thumbDrag;
        // Keeps the point where the thumb was grabbed, so a drag moves the thumb without first
        // jumping its centre to the pointer.
        mouseOffset = along(at) - thumbCenter;
        return true;
    }
    return false;
}

void IncrementalSlider::mouseDrag(QPoint at) {
    switch (dragType) {
    case minusDrag:
        // A held box only tracks whether the pointer is still on it; the step waits for the
        // release.
        pushingABox = minusBox.contains(at);
        update();
        break;
    case plusDrag:
        pushingABox = plusBox.contains(at);
        update();
        break;
    case thumbDrag:
        // Between ticks the thumb moves freely, but never past the first or last tick.
        thumbCenter = std::clamp(along(at) - mouseOffset, positions.first(), positions.last());
        update();
        break;
    default: break;
    }
}

void IncrementalSlider::mouseUp() {
    const int was = dragType;
    dragType = nothing;
    dragRepeat.stop();
    if (was == minusDrag || was == plusDrag) {
        // A box released with the pointer off it does nothing.
        if (!pushingABox) return;
        pushingABox = false;
        setValue(value() + (was == plusDrag ? 1 : -1), true);
    } else if (was == thumbDrag) {
        // The first tick at or beyond the thumb; a thumb exactly midway goes up.
        int i = 1;
        while (i < positions.size() - 1 && positions.at(i) < thumbCenter) ++i;
        // The loop stops at the last index at the latest, and there are always at least two ticks.
        // For example, with ticks 25, 55 and 85 and the thumb at 70, i is 2: 70 − 55 is not less
        // than 85 − 70, so the thumb goes to 85.
        const int below = positions.at(i - 1), above = positions.at(i);
        const int index = thumbCenter - below < above - thumbCenter ? i - 1 : i;
        thumbCenter = positions.at(index);
        update();
        const int chosen = isVertical ? theMax - index : theMin + index;
        if (chosen != theVal) {
            theVal = chosen;
            Q_EMIT valueChanged();
        }
    }
}

void IncrementalSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !mouseDown(at)) return event->ignore();
    lastPointer = at;
    // A thumb drag needs no repeats; it moves only when the pointer does.
    if (dragType != thumbDrag) {
        // The first drag report comes with the press; the timer repeats it.
        mouseDrag(at);
        dragRepeat.start();
    }
}

void IncrementalSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragType == nothing) return event->ignore();
    lastPointer = event->position().toPoint();
    mouseDrag(lastPointer);
}

void IncrementalSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragType == nothing) return event->ignore();
    mouseUp();
}
