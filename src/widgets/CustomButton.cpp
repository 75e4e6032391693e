#include "widgets/CustomButton.h"

#include "widgets/WidgetKit.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <utility>

namespace {
// Puts the button back to rest however its owner's handler ends, so an
// exception in action() never leaves it drawn pressed.
class RestoreStatus {
public:
    RestoreStatus(CustomButton* button, bool onlyIfFired) : button(button), onlyIfFired(onlyIfFired) {}
    ~RestoreStatus() {
        if (!button) return;
        if (onlyIfFired && button->status != CustomButton::fired) return;
        button->status = CustomButton::idle;
        button->update();
    }

private:
    QPointer<CustomButton> button;
    bool onlyIfFired;
};

// The system's highlight colour, lightened where it is too dark for the blue
// hover caption to be read on it.
QRgb hoverFace(QColor highlight) {
    if (highlight.lightness() < 170) {
        highlight = QColor((highlight.red() + 2 * 255) / 3, (highlight.green() + 2 * 255) / 3,
                           (highlight.blue() + 2 * 255) / 3);
    }
    return highlight.rgb() & 0xFFFFFF;
}
} // namespace

CustomButton::CustomButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Every look fills the whole face, so the panel beneath is not drawn
    // first each time the button alone repaints.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CustomButton::CustomButton(const QString& caption, QWidget* parent) : CustomButton(parent) { this->caption = caption; }

void CustomButton::open() {
    if (opened_) return;
    opened_ = true;
    pressableColor = 0xAAAAAA;
    normalShadowColor = 0x646464;
    pressedColor = 0x787878;
    currentColor = 0x787878;
    pressedShadowColor = 0x323232;
    disabledColor = 0xB4B4B4;
    disabledTxtColor = 0x646464;
    feedbackColor = hoverFace(palette().color(QPalette::Active, QPalette::Highlight));
    textFeedbackColor = 0x0000FF;
    textSize = 12;
    setFont();
    handleOpen();
}

void CustomButton::showEvent(QShowEvent* event) {
    open();
    QWidget::showEvent(event);
}

void CustomButton::press() { Q_EMIT action(); }

void CustomButton::visiblyPress() {
    if (mayPress && !mayPress()) return;
    QPointer<CustomButton> alive(this);
    status = fired;
    repaint();
    WidgetKit::waitTicks(15);
    if (!alive) return; // closed with its window during the wait
    RestoreStatus rest(this, true);
    Q_EMIT action();
}

void CustomButton::enable() {
    isCurrentButton = false;
    setEnabled(true);
}

// Qt repaints a button whose enabled state changes; these repaint besides
// only when the current mark alone changes the look.
void CustomButton::disable() {
    const bool wasCurrent = std::exchange(isCurrentButton, false);
    setEnabled(false);
    if (wasCurrent) update();
}

void CustomButton::setAsCurrent() {
    const bool wasCurrent = std::exchange(isCurrentButton, true);
    setEnabled(false);
    if (!wasCurrent) update();
}

void CustomButton::setCaption(const QString& text) {
    if (caption == text) return;
    caption = text;
    update();
}

void CustomButton::updateStatus(bool flag) { Q_EMIT statusUpdate(flag); }

void CustomButton::setFont() {
    fontName = AppFonts::labelFont;
    update();
}

QFont CustomButton::captionFont() const { return AppFonts::font(fontName, textSize); }

void CustomButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter);
    handlePaint(painter);
}

void CustomButton::paintFace(QPainter& painter) {
    struct Look {
        QRgb face, shadow, text;
        bool topLeft;
    };
    const int w = width(), h = height();
    const bool enabled = isEnabled();
    Look look;
    if (enabled && status != idle && (mouseOver || status == fired))
        look = {pressedColor, pressedShadowColor, 0x000000, true};
    else if (enabled && status == idle && mouseOver && providePressableFeedback && isActiveWindow())
        look = {feedbackColor, normalShadowColor, textFeedbackColor, false};
    else if (enabled)
        look = {pressableColor, normalShadowColor, 0x000000, false};
    else if (isCurrentButton)
        look = {currentColor, pressedShadowColor, 0x000000, true};
    else
        look = {disabledColor, normalShadowColor, disabledTxtColor, true};

    painter.fillRect(0, 0, w, h, QColor(look.face));
    // The shadow is a band two pixels thick along two edges.
    const QColor shadow(look.shadow);
    if (look.topLeft) {
        painter.fillRect(0, 0, w, 2, shadow);
        painter.fillRect(0, 2, 2, h - 2, shadow);
    } else {
        painter.fillRect(0, h - 2, w, 2, shadow);
        painter.fillRect(w - 2, 0, 2, h - 2, shadow);
    }

    painter.setPen(QColor(look.text));
    const QFont face = captionFont();
    painter.setFont(face);
    if (!caption.isEmpty()) {
        const QFontMetricsF metrics(face);
        const int x = static_cast<int>((w - metrics.horizontalAdvance(caption)) / 2);
        const int y = static_cast<int>(h - (h - metrics.ascent()) / 2 - 2);
        painter.drawText(x, y, caption);
    }
}

void CustomButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return event->ignore();
    status = held;
    mouseOver = rect().contains(event->position().toPoint());
    update();
}

void CustomButton::mouseMoveEvent(QMouseEvent* event) {
    if (status != held) return event->ignore();
    const QPointF p = event->position();
    mouseOver = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height();
    update();
}

void CustomButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || status != held) return event->ignore();
    RestoreStatus rest(this, false);
    // A button disabled while it was held fires nothing.
    if (mouseOver && isEnabled() && (!mayPress || mayPress())) {
        status = fired;
        WidgetKit::runHandler([this] { Q_EMIT action(); });
    }
}

void CustomButton::enterEvent(QEnterEvent*) {
    mouseOver = true;
    update();
}

void CustomButton::leaveEvent(QEvent*) {
    mouseOver = false;
    update();
}

void CustomButton::changeEvent(QEvent* event) {
    // Qt sends no release to a disabled widget: a press under way is dropped.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && status == held) {
        status = idle;
        update();
    }
    QWidget::changeEvent(event);
}

void CustomButton::hideEvent(QHideEvent* event) {
    // Nor to a hidden one.
    if (status == held) status = idle;
    QWidget::hideEvent(event);
}
