/*
 * Paints the faces of the game's borderless windows and lays out their controls at fixed pixel
 * rectangles. It also decides where such a window opens and how far it may be dragged. PanelDrag
 * records the point grabbed by a left press inside the owner's band in xOffset and yOffset, and
 * each later move keeps that point under the pointer. -1 in the offsets means no drag, so release
 * must clear them. On Wayland the press hands the move to the window system and records nothing.
 */
#include "frontend/FrontEndKit.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace FrontEndKit {

namespace {

// Stretches the logo over the whole canvas, with smooth scaling.
class LogoCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(rect(), Logo());
    }
};

// Uses the screen under the pointer, then the window's own screen, then the primary screen.
QRect screenFor(const QWidget* window, QPoint globalPoint) {
    if (QScreen* s = QGuiApplication::screenAt(globalPoint)) return s->geometry();
    if (window && window->screen()) return window->screen()->geometry();
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

void paintCard(QPainter& g, int width, int height) {
    g.fillRect(0, 0, width, height, QColor(0x6E3700));
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Arcs of 40 pixels across: corner radii of 20.
    card.addRoundedRect(QRectF(10.5, 10.5, width - 21, height - 21), 20, 20);
    g.fillPath(card, QColor(0xAAAAAA));
    g.setPen(QPen(Qt::black, 1));
    g.drawPath(card);
    // The restore keeps antialiasing from reaching the caller's later painting.
    g.restore();
}

QImage fadedFace(int width, int height) {
    QImage face(width, height, QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor(0xAAAAAA));
    QPainter g(&face);
    BrimholtGlobals::drawFadingEdges(g);
    return face;
}

void paintDialogFace(QPainter& g, int width, int height, const QString& title) {
    g.fillRect(0, 0, width, height, QColor(0xD2A05F));
    g.fillRect(0, 0, width, titleStripHeight, QColor(0x6E3700));
    QFont font = AppFonts::font(AppFonts::labelFont, 13);
    font.setBold(true);
    g.setFont(font);
    g.setPen(Qt::black);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(title);
    // Centres the title across the width, with its baseline 14 pixels down the 18-pixel strip.
    g.drawText(QPointF((width - textWidth) / 2.0, 14), title);
    // The frame is one pixel short of the size, so its right and bottom lines fall inside the
    // face.
    g.drawRect(0, 0, width - 1, height - 1);
    g.drawLine(0, titleStripHeight, width, titleStripHeight);
}

StandardLabel* label(QWidget* parent, const QString& text, QRect at, int pixelSize, Qt::Alignment align,
                     bool severalLines) {
    auto* l = new StandardLabel(text, parent);
    l->setGeometry(at);
    // Wrapped text starts at the top of its box, and a single line is centred vertically.
    l->setAlignment(align | (severalLines ? Qt::AlignTop : Qt::AlignVCenter));
    l->setWordWrap(severalLines);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    l->setFocusPolicy(Qt::NoFocus);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    // The size is set and the label opened before it is fitted, so the fit measures the final
    // font.
    l->open();
    fitToBox(l);
    return l;
}

void fitToBox(QLabel* l) {
    // The system's font is wider than the one the sizes were chosen for: a
    // text that would not fit its box takes a smaller size, never clipped.
    QFont font = l->font();
    // The 100000-pixel height lets wrapped text report its full height, which is then checked
    // against the box.
    const int flags = l->wordWrap() ? Qt::TextWordWrap : 0;
    const auto fits = [&] {
        const QRect need =
            QFontMetrics(font).boundingRect(QRect(0, 0, l->width(), 100000), flags | Qt::AlignLeft, l->text());
        return need.width() <= l->width() && need.height() <= l->height();
    };
    while (font.pixelSize() > 6 && !fits()) font.setPixelSize(font.pixelSize() - 1);
    l->setFont(font);
}

CustomButton* button(QWidget* parent, const QString& caption, QRect at) {
    auto* b = new CustomButton(caption, parent);
    b->setGeometry(at);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

StandardCheckbox* checkbox(QWidget* parent, const QString& caption, QRect at) {
    auto* box = new StandardCheckbox(caption, parent);
    box->setGeometry(at);
    QFont font = box->font();
    font.setPixelSize(12);
    box->setFont(font);
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(p);
    box->open();
    return box;
}

SunkenCanvas* panel(QWidget* parent, QRect at, int arc) {
    auto* p = new SunkenCanvas(parent);
    p->setGeometry(at);
    p->rounded = true;
    p->arcWidthHeight = arc;
    p->setFocusPolicy(Qt::NoFocus);
    return p;
}

QWidget* logoCanvas(QWidget* parent, QRect at) {
    auto* canvas = new LogoCanvas(parent);
    canvas->setGeometry(at);
    canvas->setAttribute(Qt::WA_TranslucentBackground);
    // Presses pass through to the window behind it, so they can still start a drag.
    canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    return canvas;
}

// A panel at (20, 30) turns a window rectangle at (25, 40) into one at (5, 10).
QRect within(const QWidget* panel, QRect windowRect) { return windowRect.translated(-panel->pos()); }

void menuBarFollowsPointer(QWidget* whose, const QMouseEvent* event) {
    MenuBar1::followPointer(whose, event->globalPosition().toPoint(), KeyCodes::optionHeld(event->modifiers()));
}

int centredTop(int screenHeight, int windowHeight) {
    // Halves in double, then truncates toward zero: a screen of 800 and a window of 901 give
    // -50.5, then -50.
    return static_cast<int>((static_cast<double>(screenHeight) - windowHeight) / 2.0);
}

QPoint placedOnScreen(QSize size, QRect screen) {
    // Centred otherwise: on a 1920-wide screen at 0, a window 1000 wide goes to 460.
    const int x = size.width() > screen.width() ? screen.left() : screen.left() + (screen.width() - size.width()) / 2;
    const int y = size.height() > screen.height() ? screen.top()
                                                  : screen.top() + centredTop(screen.height(), size.height());
    return {x, y};
}

void centreOnScreen(QWidget* window) {
    window->move(placedOnScreen(window->size(), QGuiApplication::primaryScreen()->geometry()));
}

QPoint keptOnScreen(QPoint wanted, QSize size, QRect screen) {
    const int keepX = std::min(keepOnScreen, size.width());
    const int keepY = std::min(keepOnScreen, size.height());
    // On a screen from 0 to 1919, a window 300 wide may stand from -260 to 1880, so 40 pixels
    // always show.
    const int x = std::clamp(wanted.x(), screen.left() - (size.width() - keepX), screen.right() + 1 - keepX);
    // The top may go no higher than the screen's unless the window is taller: a 1200-high window
    // on a 1080 screen may go up to -120.
    const int y = std::clamp(wanted.y(), std::min(screen.top(), screen.bottom() + 1 - size.height()),
                             screen.bottom() + 1 - keepY);
    return {x, y};
}

bool inBorderBand(QPoint at, int width, int height) {
    // The band is the 15 pixels along each edge: for a width of 200, x from 0 to 14 or from 186 to
    // 199.
    return at.x() < 15 || at.x() > width - 15 || at.y() < 15 || at.y() > height - 15;
}

PanelDrag::PanelDrag(QWidget* window, std::function<bool(QPoint)> inBand)
    : window(window), inBand(std::move(inBand)) {}

bool PanelDrag::press(const QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Any other button, or a press outside the band, ends a drag in progress.
    if (event->button() != Qt::LeftButton || !inBand(at)) {
        release();
        return false;
    }
    // Wayland lets no program place its own windows: the compositor moves it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window->windowHandle() &&
        window->windowHandle()->startSystemMove()) {
        // The window system moves the window, so no offset is kept and later moves do nothing
        // here.
        release();
        return true;
    }
    xOffset = at.x();
    yOffset = at.y();
    return true;
}

bool PanelDrag::drag(const QMouseEvent* event) {
    // Only a drag that was started, with the left button still held, moves the window.
    if (xOffset < 0 || !(event->buttons() & Qt::LeftButton)) return false;
    const QPoint at = event->position().toPoint();
    // Moves the window by the pointer's distance from the grabbed point, then clamps to the screen
    // under the pointer.
    const QPoint wanted(window->x() + at.x() - xOffset, window->y() + at.y() - yOffset);
    window->move(keptOnScreen(wanted, window->size(), screenFor(window, event->globalPosition().toPoint())));
    return true;
}

} // namespace FrontEndKit
