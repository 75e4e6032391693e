/*
 * Builds and fills the victory announcement. The constructor makes the black face, the brown
 * header strip with its headline label, and three picture canvases at the Allied slots.
 * announceVictory(kind) then repaints the face in the winners' colours, gets the pictures from
 * picturesFor, places each canvas for its side, and sets and fits the headline. instance() makes
 * the window when none is alive and shows it on every call, so callers go through instance() and
 * then announceVictory().
 */
#include "screens/victoryWindow.h"

#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/StandardLabel.h"
#include "world/CountryObj.h"

#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {

QPointer<victoryWindow> theWindow;

constexpr int W = victoryWindow::windowWidth;
constexpr int H = victoryWindow::windowHeight;
// The band the Axis pictures are centred in runs from the header strip's
// lower edge down to the tops of the national symbols.
constexpr int bandTop = 155;
// 155 is the header strip's lower edge (35 + 120), and 329 is the gap from there down to
// symbolTop, 484.
constexpr int bandHeight = 329;
constexpr int symbolTop = 484;
// Symbols are drawn 84 square, so the 42 subtracted in drawBackdrop centres each one on its x.
constexpr int symbolSize = 84;

class HeaderStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The 2-pixel lines run along the bottom and right edges only; the top and left stay flat.
    void paintEvent(QPaintEvent*) override {
        // Lifted off the face: a shadow below and to the right only.
        QPainter g(this);
        g.fillRect(rect(), QColor(0x6E3700));
        g.setPen(QPen(Qt::black, 2));
        g.drawLine(0, height() - 2, width() - 1, height() - 2);
        g.drawLine(width() - 2, 0, width() - 2, height() - 1);
    }
};

bool isAxisKind(int kind) { return kind == VicTypes::axisMilitaryVictory || kind == VicTypes::axisEconomicVictory; }

} // namespace

// Shows the window in front on every call, not only when it is made.
victoryWindow* victoryWindow::instance() {
    if (!theWindow) theWindow = new victoryWindow;
    WindowList::instance().show(theWindow);
    return theWindow;
}

victoryWindow* victoryWindow::existing() { return theWindow; }

QString victoryWindow::headline(int kind) {
    switch (kind) {
    case VicTypes::alliedVictory: return QStringLiteral("Allied Victory!");
    case VicTypes::axisMilitaryVictory: return QStringLiteral("Axis Victory!");
    case VicTypes::axisEconomicVictory: return QStringLiteral("Axis Economic Victory!");
    default: return QString();
    }
}

int victoryWindow::headlineSize(int kind) { return kind == VicTypes::axisEconomicVictory ? 70 : 96; }

QVector<const QImage*> victoryWindow::picturesFor(int kind) {
    if (isAxisKind(kind)) return {&VorlundTriumphant(), &AxisMight(), &CasperinSurrenders()};
    // Slot by slot, a draw of 1 takes the first picture of the pair.
    const std::pair<const QImage& (*)(), const QImage& (*)()> pairs[3] = {
        {UnconditionalSurrender, VictoryNaziSurrender}, {Flags, VictoryFireworks}, {IwoJima, JapaneseAcceptTerms}};
    QVector<const QImage*> chosen;
    // An Axis victory returns before any draw and leaves the generator untouched. An Allied one
    // makes exactly one inRange(0, 1) draw per slot, in slot order.
    for (const auto& [one, zero] : pairs) chosen << &(StandardGlobals::rand->inRange(0, 1) == 1 ? one() : zero());
    return chosen;
}

QPoint victoryWindow::axisPlace(int slot, QSize picture) {
    // Exact halves, then cut toward zero.
    const double sideBand = W / 2.0 - 115;
    const double top = bandTop + (bandHeight - picture.height()) / 2.0;
    double left = 0;
    switch (slot) {
    case 0: left = 15 + (sideBand - picture.width()) / 2.0; break;
    case 1: left = (W - picture.width()) / 2.0; break;
    default: left = W / 2.0 + 100 + (sideBand - picture.width()) / 2.0; break;
    }
    return {static_cast<int>(left), static_cast<int>(top)};
}

victoryWindow::imageCanvas::imageCanvas(QWidget* parent, int index) : QWidget(parent), index(index) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void victoryWindow::imageCanvas::setPicture(const QImage& p) {
    picture = p;
    // A later call with a real picture shows the canvas again at that picture's size.
    if (picture.isNull()) {
        // Nothing to show: the slot stays empty and the announcement goes on.
        hide();
        return;
    }
    resize(picture.size());
    show();
    update();
}

void victoryWindow::imageCanvas::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawImage(0, 0, picture);
    // A two-pixel black frame over the picture's outermost pixels.
    const int w = width(), h = height();
    g.fillRect(0, 0, w, 2, Qt::black);
    g.fillRect(0, h - 2, w, 2, Qt::black);
    g.fillRect(0, 0, 2, h, Qt::black);
    g.fillRect(w - 2, 0, 2, h, Qt::black);
}

victoryWindow::victoryWindow()
    : FloatingPanel(mapWindow::existing() ? static_cast<QWidget*>(mapWindow::existing())
                                          : (blackBackground::exists() ? blackBackground::instance() : nullptr),
                    QStringLiteral("victoryWindow"), QSize(W, H)) {
    face = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::black);

    headerCanvas = new HeaderStrip(this);
    // 35 in from each side: 35 + 908 leaves 35 on the right of 978.
    headerCanvas->setGeometry(35, 35, 908, 120);
    field = new StandardLabel(headerCanvas);
    field->setGeometry(within(headerCanvas, QRect(135, 36, 708, 118)));
    field->useContent = true;
    field->open();
    field->setAlignment(Qt::AlignCenter);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette p = field->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    field->setPalette(p);
    for (int i = 0; i < 3; ++i) {
        auto* canvas = new imageCanvas(this, i);
        // Each canvas starts 250 x 200 at its Allied slot; setPicture later resizes it to its
        // picture.
        canvas->setGeometry(QRect(alliedPlaces[i], QSize(250, 200)));
        imageCanvases << canvas;
    }

    centreOnScreen(this);
}

void victoryWindow::announceVictory(int kind) {
    drawBackdrop(kind);
    const QVector<const QImage*> pictures = picturesFor(kind);
    for (int i = 0; i < 3; ++i) {
        imageCanvas* canvas = imageCanvases[i];
        // picturesFor always returns three pointers, so every index here is filled.
        canvas->setPicture(*pictures[i]);
        // An Axis canvas with an empty picture stays hidden where it was. Allied canvases are
        // always put back at their slots, which undoes any Axis placement from an earlier
        // announcement.
        if (isAxisKind(kind) && !canvas->picture.isNull()) canvas->move(axisPlace(i, canvas->picture.size()));
        else if (!isAxisKind(kind)) canvas->move(alliedPlaces[i]);
    }
    QFont font = AppFonts::font(AppFonts::contentFont, headlineSize(kind));
    font.setBold(true);
    field->setFont(font);
    field->setText(headline(kind));
    // A headline wider than its strip in this machine's serif takes a smaller
    // size rather than losing its ends.
    fitToBox(field);
    update();
}

void victoryWindow::drawBackdrop(int kind) {
    // The face is rebuilt on each call, so a second announcement keeps none of the first side's
    // colours.
    face = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::black);
    QPainter g(&face);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto colour = [](int power) { return QColor::fromRgb(BrimholtGlobals::country(power)->mapColor); };
    if (isAxisKind(kind)) {
        // Each Axis half is 489 wide, and the symbols centre on 244.5 and 733.5, a quarter and
        // three quarters across.
        g.fillRect(0, 0, W / 2, H, colour(Powers::germany));
        g.fillRect(W / 2, 0, W / 2, H, colour(Powers::japan));
        g.drawImage(QPointF(W / 4.0 - 42, symbolTop), BrimholtGlobals::nationalSymbol(Powers::germany, symbolSize));
        g.drawImage(QPointF(3 * W / 4.0 - 42, symbolTop), BrimholtGlobals::nationalSymbol(Powers::japan, symbolSize));
    } else {
        // Three columns, one per Allied power, across the inside of the edge.
        const int powers[3] = {Powers::soviet, Powers::britain, Powers::usa};
        for (int i = 0; i < 3; ++i) {
            // Columns start at 15, 331 and 647 and are 316 wide each, ending at 963 so 15 pixels
            // stay clear on either side. Each symbol centres on its column's middle, 158 in.
            const int left = 15 + 316 * i;
            g.fillRect(left, 0, 316, H, colour(powers[i]));
            g.drawImage(QPointF(left + 158 - 42, symbolTop), BrimholtGlobals::nationalSymbol(powers[i], symbolSize));
        }
    }
    BrimholtGlobals::drawFadingEdges(g);
}
