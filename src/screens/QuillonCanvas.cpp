/*
 * Animates the about box's logo: open() records the resting x, works out where the logo comes back
 * in and builds a see-through picture, then hands the pacing to a QuillonTimer whose ticks call
 * move(). Each move() shifts the widget one step left, sends it to the right once it is wholly
 * past the left edge, and puts the timer back to its rest on landing.
 */
#include "screens/QuillonCanvas.h"

#include "core/PictureResources.h"
#include "screens/QuillonTimer.h"

#include <QPainter>

QuillonCanvas::QuillonCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QuillonCanvas::~QuillonCanvas() = default;

void QuillonCanvas::open() {
    if (opened) return;
    opened = true;
    restPos = x();
    rightmostPos = rightmostFor(parentWidget() ? parentWidget()->width() : width(), restPos);
    // Without its artwork the logo is a clear picture: nothing shows.
    picture = preparePicture(Quillon(), size());
    myTimer = std::make_unique<QuillonTimer>(this);
}

void QuillonCanvas::stop() { myTimer.reset(); }

void QuillonCanvas::move() {
    int left = x() - step;
    // Wholly beyond the left edge: back in from the right in the same step.
    if (left + width() <= 0) left = rightmostPos;
    QWidget::move(left, y());
    // Landing exactly on restPos depends on rightmostPos lying whole steps from it. The timer's
    // tick set the step pace just before calling here, so the rest set here wins.
    if (left == restPos && myTimer) myTimer->wait();
}

QImage QuillonCanvas::preparePicture(const QImage& artwork, QSize size) {
    QImage p(size, QImage::Format_ARGB32);
    p.fill(Qt::white);
    {
        QPainter g(&p);
        g.drawImage(0, 0, artwork); // its own clear pixels leave the white
    }
    for (int y = 0; y < p.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(p.scanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = line[x];
            const bool white = qRed(c) >= nearWhite && qGreen(c) >= nearWhite && qBlue(c) >= nearWhite;
            // The white fill under the artwork turns its own clear pixels white, so they become
            // clear here too.
            if (white) line[x] = qRgba(255, 255, 255, 0);
        }
    }
    return p;
}

int QuillonCanvas::rightmostFor(int windowWidth, int restPos) {
    int r = windowWidth;
    while (((r - restPos) % step + step) % step != 0) ++r;
    return r;
}

void QuillonCanvas::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawImage(0, 0, picture);
}

void QuillonCanvas::showEvent(QShowEvent* event) {
    open();
    QWidget::showEvent(event);
}
