/*
 * Builds the about card and runs it either as the Help-menu about box or as the start-up splash.
 * The constructor paints the face and stacks the pictures, labels, flying logo and a hidden black
 * cover, but starts nothing. splash() hides the close box, shows the cover fully black and drives
 * fadeTimer, whose ticks set the cover's level through fadeLevelAfter until closingTick closes the
 * box. Whether it is the splash is read from the close box's visibility alone, which changes how
 * clicks and the menu bar behave. theBox tracks the live box and is cleared on an accepted close.
 */
#include "screens/aboutBox.h"

#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "mapwindow/mapWindow.h"
#include "screens/QuillonCanvas.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/StandardLabel.h"
#include "widgets/WindowCloseBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {

// Guarded pointer: it reads as null once the box is deleted, so instance() then makes a fresh one.
QPointer<aboutBox> theBox;

// Level change per fade tick: the four ticks in take the cover to 65, 130, 195, then 255 (260
// capped), and the four ticks out take it to 190, 125, 60, then 0.
constexpr int fadeStep = 65;
// Ticks 0-3 fade in, 43-46 fade out.
constexpr int fadeInLast = 3;
constexpr int fadeOutFirst = 43;
constexpr int fadeOutLast = 46;

// A picture shown at its own size from the canvas's corner.
class PictureCanvas : public QWidget {
public:
    PictureCanvas(QWidget* parent, const QImage& picture, QRect at) : QWidget(parent), picture(picture) {
        setGeometry(at);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.drawImage(0, 0, picture);
    }

private:
    QImage picture;
};

// Each label ignores the mouse so a press over text reaches the box itself, where the splash
// closes at any click. Several-line labels wrap and sit at the top, while single lines are centred
// vertically.
StandardLabel* text(QWidget* parent, const QString& words, QRect at, int pixelSize, bool content, bool bold,
                    bool italic, Qt::Alignment align, bool severalLines) {
    auto* l = new StandardLabel(words, parent);
    l->setGeometry(at);
    l->useContent = content;
    l->open();
    QFont font = AppFonts::font(content ? AppFonts::contentFont : AppFonts::labelFont, pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    l->setFont(font);
    l->setAlignment(align | (severalLines ? Qt::AlignTop : Qt::AlignVCenter));
    l->setWordWrap(severalLines);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    fitToBox(l);
    return l;
}

// True for points within 17 pixels of any edge of the box. It is handed to FloatingPanel with the
// box's size.
bool inDragBand(QPoint at) {
    return at.x() < 17 || at.x() > aboutBox::boxWidth - 17 || at.y() < 17 || at.y() > aboutBox::boxHeight - 17;
}

} // namespace

aboutBox* aboutBox::instance() {
    if (!theBox) theBox = new aboutBox;
    return theBox;
}

aboutBox* aboutBox::existing() { return theBox; }

// Starting from 0, the level is 255 after tick 3 and stays there through tick 42. Ticks after 46
// change nothing, so the box sits black until tick 57.
int aboutBox::fadeLevelAfter(int n, int level) {
    if (n <= fadeInLast) return std::min(255, level + fadeStep);
    if (n >= fadeOutFirst && n <= fadeOutLast) return std::max(0, level - fadeStep);
    return level;
}

aboutBox::FadeCover::FadeCover(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void aboutBox::FadeCover::paintEvent(QPaintEvent*) {
    QPainter g(this);
    // Alpha is the inverse of level: 0 paints opaque black, and 255 paints nothing.
    g.fillRect(rect(), QColor(0, 0, 0, 255 - level));
}

aboutBox::aboutBox()
    : FloatingPanel(blackBackground::exists() ? blackBackground::instance() : nullptr, QStringLiteral("aboutBox"),
                    QSize(boxWidth, boxHeight), inDragBand) {
    face = QImage(boxWidth, boxHeight, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter g(&face);
        BrimholtGlobals::drawCombatWindowBackground(g);
    }

    // Made bottom to top.
    headlineCanvas = new PictureCanvas(this, Newspaper(), QRect(496, 350, 259, 135));
    acknowledgeField = text(this,
                            QStringLiteral("Brimholt is played by up to five people at one computer, or each at "
                                           "his own over a network. Its map, pieces and pictures are drawn by its "
                                           "own programs."),
                            QRect(38, 546, 333, 64), 12, false, false, false, Qt::AlignLeft, true);
    creditField = text(this, QStringLiteral("Brimholt ") + QCoreApplication::applicationVersion() +
                                 QStringLiteral(" \u2014 written in C++ with Qt"),
                       QRect(451, 607, 349, 16), 12, false, false, false, Qt::AlignHCenter, false);
    blitzCanvas = new PictureCanvas(this, Blitz(), QRect(531, 198, 188, 132));
    flavorTextField = text(this,
                           QStringLiteral("Spring, 1942. Five great powers are locked in a war that spans every "
                                          "continent and ocean. Their armies, fleets and air forces await your "
                                          "orders: the history of the world is yours to write."),
                           QRect(451, 45, 349, 133), 16, true, true, true, Qt::AlignLeft, true);
    appNameField = text(this, QStringLiteral("Brimholt"), QRect(55, 30, 300, 154), 64, true, true, false,
                        Qt::AlignHCenter, true);
    aboutMapCanvas = new PictureCanvas(this, AboutMap(), QRect(55, 204, 300, 300));
    quillonCanvas = new QuillonCanvas(this);
    quillonCanvas->setGeometry(541, 525, 169, 77);
    // Made last, the cover is the topmost sibling, so it darkens every picture and label. It stays
    // hidden outside the splash.
    fadeCanv = new FadeCover(this);
    fadeCanv->setGeometry(0, 0, boxWidth, boxHeight);
    fadeCanv->hide();
    fadeTimer.setSingleShot(false);
    connect(&fadeTimer, &QTimer::timeout, this, &aboutBox::fadeTimer_Action);

    centreOnScreen(this);
}

bool aboutBox::isSplash() const { return dismissBox->isHidden(); }

void aboutBox::splash() {
    aboutBox* box = instance();
    box->dismissBox->hide();
    box->fadeCanv->level = 0;
    box->fadeCanv->show();
    box->splashTicks = 0;
    box->fadeTimer.setInterval(fadeTickMilliseconds);
    box->fadeTimer.start();
    // Shown as a modal would be: the launch waits here while the event loop
    // runs the fade, the logo and the clicks.
    QEventLoop loop;
    // The loop ends when the box is destroyed, not merely closed, so splash() returns only once
    // the box object is gone.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    WindowList::instance().show(box);
    loop.exec();
}

void aboutBox::fadeTimer_Action() {
    // The first timeout after start is tick 0. At 70 ms a tick, tick 57 is the 58th timeout, about
    // 4.06 seconds in.
    const int n = splashTicks++;
    if (n == closingTick) {
        fadeTimer.stop();
        close();
        return;
    }
    const int level = fadeLevelAfter(n, fadeCanv->level);
    // Repaints only when the level moved, which happens on the eight fade ticks alone.
    if (level != fadeCanv->level) {
        fadeCanv->level = level;
        fadeCanv->update();
    }
}

void aboutBox::closeEvent(QCloseEvent* event) {
    fadeTimer.stop();
    // Releasing the logo's timer here means no further step runs on a closing box.
    quillonCanvas->stop();
    QWidget::closeEvent(event);
    // A closed box is gone, though its deletion may wait for an outer event
    // loop: the next splash or about box is a new one, whose close a nested
    // loop sees.
    if (event->isAccepted() && theBox == this) theBox = nullptr;
}

void aboutBox::otherKey(char16_t code) {
    if (!BrimholtGlobals::map.isNull()) FloatingPanel::otherKey(code);
}

void aboutBox::mousePressEvent(QMouseEvent* event) {
    // Any press on the splash, even in the drag border, closes it and is consumed. The about box
    // passes presses on to the panel.
    if (isSplash()) {
        event->accept();
        close();
        return;
    }
    FloatingPanel::mousePressEvent(event);
}

QWidget* aboutBox::menuBarOwner() const {
    if (isSplash()) return nullptr;
    const WindowList& list = WindowList::instance();
    // Scans the window list in its own order and takes the first window whose kind is not
    // floating.
    for (int i = 0; i < list.count(); ++i) {
        QWidget* window = list.at(i);
        if (window && WindowList::kind(window) != WindowKind::floating) return window;
    }
    return nullptr;
}
