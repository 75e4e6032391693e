// The victory pictures and the about box's pictures: poster-style scenes
// built from skies, silhouettes, flags and lettering.
#include "ArtMaker.h"

#include "world/PowerInfo.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

namespace Art {

namespace {

// The poster size used by canvas, captionBand, ground and poster; the about-box pictures pass
// their own sizes instead.
constexpr int posterW = 250, posterH = 200;

QColor rgb(QRgb c) { return QColor::fromRgb(c); }

// A vertical gradient from top to bottom across r; termsAccepted also uses it for water.
void sky(QPainter& p, QRectF r, QColor top, QColor bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void sunburst(QPainter& p, QPointF c, double radius, int rays, QColor a, QColor b) {
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < rays; ++i) {
        // Each ray is a triangle half a sector wide, so with 28 rays every wedge spans about 6.4°
        // with an equal gap after it. Brushes alternate between a and b; callers pass a fully
        // transparent b, so every other wedge is invisible.
        const double a0 = 2 * M_PI * i / rays, a1 = 2 * M_PI * (i + 0.5) / rays;
        p.setBrush(i % 2 ? a : b);
        p.drawPolygon(QPolygonF({c, c + radius * QPointF(std::cos(a0), std::sin(a0)),
                                 c + radius * QPointF(std::cos(a1), std::sin(a1))}));
    }
    p.restore();
}

// Buildings along a base line; ruined ones have broken tops.
void skyline(QPainter& p, double baseY, double width, quint32 seed, QColor color, bool ruined, QColor windows = QColor()) {
    // The seeded generator gives the same skyline on every run for the same seed. Building widths
    // run from 10 to 31 pixels, heights from 16 to 61, and gaps from 0 to 2. x starts at −4 so the
    // first building crosses the left edge.
    QRandomGenerator rng(seed);
    double x = -4;
    p.save();
    p.setPen(Qt::NoPen);
    while (x < width) {
        const double w = 10 + rng.bounded(22);
        const double h = 16 + rng.bounded(46);
        QPolygonF b;
        b << QPointF(x, baseY) << QPointF(x, baseY - h);
        if (ruined) {
            // A ruined top steps across the building's width, each point dropping up to half the
            // building's height. An intact building has a one-in-four chance of a 10-pixel spire
            // instead.
            for (double t = 0.2; t < 1.0; t += 0.2) b << QPointF(x + w * t, baseY - h + rng.bounded(int(h * 0.5) + 1));
        } else if (rng.bounded(4) == 0) {
            b << QPointF(x + w * 0.5, baseY - h - 10);
        }
        b << QPointF(x + w, baseY - h) << QPointF(x + w, baseY);
        p.setBrush(color);
        p.drawPolygon(b);
        // Windows are drawn only when a valid colour is passed, each lit with a chance of one in
        // three. Those draws consume random numbers too, so the same seed gives a different layout
        // with windows than without.
        if (windows.isValid())
            for (double wy = baseY - h + 5; wy < baseY - 4; wy += 7)
                for (double wx = x + 3; wx < x + w - 4; wx += 6)
                    if (rng.bounded(3) == 0) p.fillRect(QRectF(wx, wy, 2.5, 3), windows);
        x += w + rng.bounded(3);
    }
    p.restore();
}

// A unit shape as a poster figure: side views face east, plan views north.
void figure(QPainter& p, const Shape& shape, QRectF box, QColor body, double outline = 1.0, bool mirror = false,
            double turnDegrees = 0) {
    // The transform maps the shape's 0-to-1 square onto box, centred and rotated by turnDegrees
    // about the box centre. mirror negates the x scale, so side views face west instead of east.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.rotate(turnDegrees);
    t.scale(mirror ? -box.width() : box.width(), box.height());
    t.translate(-0.5, -0.5);
    drawShape(p, shape, t, paletteFor(body), outline);
}

void silhouetteFigure(QPainter& p, const Shape& shape, QRectF box, QColor color, double turnDegrees = 0) {
    // The same mapping as figure, without the mirror, filled in one flat colour with no outline or
    // palette.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.rotate(turnDegrees);
    t.scale(box.width(), box.height());
    t.translate(-0.5, -0.5);
    p.fillPath(silhouette(shape, t), color);
}

// Poster lettering: filled letters with a dark edge.
void lettering(QPainter& p, const QString& text, QRectF box, const QFont& font, QColor fill, QColor edge,
               double edgeWidth = 2.0) {
    // Text is centred horizontally by its advance. The baseline sits (ascent − descent)/2 below
    // the box centre, so the letters' middle falls on that centre. Stroking before filling leaves
    // only the outer half of the edge visible.
    QPainterPath path;
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    path.addText(box.center().x() - w / 2, box.center().y() + (fm.ascent() - fm.descent()) / 2, font, text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.strokePath(path, QPen(edge, edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, fill);
    p.restore();
}

// The caption band along the foot of a poster.
void captionBand(QPainter& p, const QString& text, QColor band, QColor ink, double size = 19) {
    // The band covers the bottom 34 pixels, with a 2-pixel darker line along its top. The text is
    // edged in a much darker shade of the band colour.
    p.fillRect(QRectF(0, posterH - 34, posterW, 34), band);
    p.fillRect(QRectF(0, posterH - 34, posterW, 2), band.darker(160));
    lettering(p, text, QRectF(0, posterH - 33, posterW, 33), serif(size), ink, band.darker(250), 1.5);
}

// An old poster's paper edge.
void paperEdge(QPainter& p, int w, int h) {
    // A 4-pixel cream border is drawn 2 pixels in, then a 1-pixel dark line inside it at 4.5, so
    // the line falls on whole pixels.
    p.setPen(QPen(QColor(238, 228, 200), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, w - 4, h - 4));
    p.setPen(QPen(QColor(60, 50, 40), 1));
    p.drawRect(QRectF(4.5, 4.5, w - 9, h - 9));
}

void flagSovietUnion(QPainter& p, QRectF r) {
    p.fillRect(r, QColor(204, 20, 20));
    // Every size is a fraction of the flag's height u, so the emblem scales with the flag.
    const double u = r.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 204, 40));
    p.drawPath(star(r.topLeft() + QPointF(u * 0.28, u * 0.16), u * 0.075, u * 0.03));
    // Hammer and sickle, simplified.
    const QPointF h = r.topLeft() + QPointF(u * 0.28, u * 0.36);
    p.setPen(QPen(QColor(250, 204, 40), u * 0.045, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(h.x() - u * 0.12, h.y() - u * 0.12, u * 0.24, u * 0.24), 200 * 16, 220 * 16);
    p.drawLine(h + QPointF(-u * 0.10, u * 0.10), h + QPointF(u * 0.08, -u * 0.08));
    p.drawLine(h + QPointF(u * 0.03, -u * 0.12), h + QPointF(u * 0.12, -u * 0.03));
}

void flagUnitedKingdom(QPainter& p, QRectF r) {
    p.save();
    // Clipping to the flag keeps the flat-capped diagonal strokes from spilling past its corners.
    // The white diagonals go down first, then the narrower red diagonals, then the white and red
    // upright cross on top.
    p.setClipRect(r);
    p.fillRect(r, QColor(18, 40, 110));
    const double u = r.height();
    auto diag = [&](QColor c, double w) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
    };
    diag(Qt::white, u * 0.2);
    diag(QColor(200, 16, 46), u * 0.07);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.center().x() - u * 0.17, r.top(), u * 0.34, u), Qt::white);
    p.fillRect(QRectF(r.left(), r.center().y() - u * 0.17, r.width(), u * 0.34), Qt::white);
    p.fillRect(QRectF(r.center().x() - u * 0.1, r.top(), u * 0.2, u), QColor(200, 16, 46));
    p.fillRect(QRectF(r.left(), r.center().y() - u * 0.1, r.width(), u * 0.2), QColor(200, 16, 46));
    p.restore();
}

void flagUnitedStates(QPainter& p, QRectF r) {
    const double stripe = r.height() / 13;
    for (int i = 0; i < 13; ++i)
        p.fillRect(QRectF(r.left(), r.top() + i * stripe, r.width(), stripe + 0.5), i % 2 ? Qt::white : QColor(180, 28, 44));
    const QRectF canton(r.left(), r.top(), r.width() * 0.42, stripe * 7);
    p.fillRect(canton, QColor(28, 40, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col)
            p.drawEllipse(QPointF(canton.left() + canton.width() * (col + 0.5 + (row % 2) * 0.25) / 6.3,
                                  canton.top() + canton.height() * (row + 0.6) / 5.2),
                          0.9, 0.9);
}

// A flag on a pole, drawn with a little sway by shearing it.
template <typename Draw>
void flagOnPole(QPainter& p, QPointF poleTop, double poleLength, QSizeF size, double sway, Draw draw) {
    // The pole and its knob are drawn first. The flag is then drawn at the origin of a frame set 1
    // pixel right of and 2 pixels below the pole top, and sheared so that y grows by sway times x.
    // With sway 0.10 and width 62, the fly end hangs 6.2 pixels lower.
    p.save();
    p.setPen(QPen(QColor(60, 50, 40), 2.2));
    p.drawLine(poleTop, poleTop + QPointF(0, poleLength));
    p.setBrush(QColor(210, 180, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(poleTop, 2.2, 2.2);
    QTransform t;
    t.translate(poleTop.x() + 1, poleTop.y() + 2);
    t.shear(0, sway);
    p.setTransform(t, true);
    draw(p, QRectF(0, 0, size.width(), size.height()));
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, size.width(), size.height()));
    p.restore();
}

// A national symbol shown as the game shows it: a disc.
void symbolDisc(QPainter& p, int power, QPointF topLeft, int diameter) {
    // nationalSymbol draws onto a white square, so the clip to a circle removes its corners. A new
    // symbol is rendered at the requested diameter on each call.
    QPainterPath clip;
    clip.addEllipse(QRectF(topLeft, QSizeF(diameter, diameter)));
    p.save();
    p.setClipPath(clip);
    p.drawImage(topLeft, nationalSymbol(power, diameter));
    p.restore();
}

QImage canvas(int w = posterW, int h = posterH) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Ground across the poster: a curve from the left edge at yLeft to the right
// edge at yRight, filled down to the foot.
void ground(QPainter& p, double yLeft, QPointF bend1, QPointF bend2, double yRight, QColor color) {
    QPainterPath path;
    // The curve ends at the right edge and the path closes along the foot, so everything below the
    // curve is filled.
    path.moveTo(0, yLeft);
    path.cubicTo(bend1, bend2, QPointF(posterW, yRight));
    path.lineTo(posterW, posterH);
    path.lineTo(0, posterH);
    p.fillPath(path, color);
}

// A victory poster: a sky, the scene drawn over it, the paper edge.
template <typename Scene>
QImage poster(QColor skyTop, QColor skyBottom, Scene scene) {
    // The sky is drawn first, then the scene, then the paper edge last, so the edge lies on top of
    // whatever the scene draws near the border.
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, QRectF(0, 0, posterW, posterH), skyTop, skyBottom);
    scene(p);
    paperEdge(p, posterW, posterH);
    return img;
}

// --- Axis victory ---------------------------------------------------------

QImage vorlundTriumphant() {
    return poster(QColor(70, 74, 80), QColor(196, 182, 140), [](QPainter& p) {
        // A transparent second colour leaves gaps between the pale rays.
        sunburst(p, QPointF(125, 118), 260, 28, QColor(220, 200, 150, 90), QColor(0, 0, 0, 0));
        // The triumphal arch.
        const QColor stone(58, 56, 52);
        p.setPen(Qt::NoPen);
        p.setBrush(stone);
        // The arch's opening has straight sides from y 166 up to 100 and a semicircle of radius 25
        // above them. The semicircle runs from 180° through the top to 0° and peaks at y 75;
        // subtracting it leaves the doorway see-through to the sky.
        QPainterPath arch;
        arch.addRect(QRectF(60, 40, 130, 126));
        QPainterPath opening;
        opening.moveTo(100, 166);
        opening.lineTo(100, 100);
        opening.arcTo(QRectF(100, 75, 50, 50), 180, -180);
        opening.lineTo(150, 166);
        opening.closeSubpath();
        p.drawPath(arch.subtracted(opening));
        p.fillRect(QRectF(54, 34, 142, 10), stone.darker(130));
        p.fillRect(QRectF(64, 50, 122, 3), stone.lighter(140));
        // Banners with the cross.
        for (double x : {70.0, 163.0}) {
            p.fillRect(QRectF(x, 54, 17, 70), QColor(150, 24, 20));
            // Each banner carries power 1's 14-pixel disc.
            symbolDisc(p, 1, QPointF(x + 1.5, 60), 14);
        }
        // The column marching through.
        p.fillRect(QRectF(0, 160, posterW, 6), QColor(90, 84, 70));
        const Shape soldier = infantrySide();
        // Two ranks of eleven soldiers in power 1's territory colour. The second rank is shifted
        // 11 pixels right and 6 down.
        for (int rank = 0; rank < 2; ++rank)
            for (int i = 0; i < 11; ++i)
                figure(p, soldier, QRectF(-8 + i * 24 + rank * 11, 128 + rank * 6, 22, 30), rgb(powerInfoTable[1].mapColor), 0.9);
        captionBand(p, QStringLiteral("VORLUND TRIUMPHANT"), QColor(140, 22, 18), QColor(250, 236, 210), 18);
    });
}

QImage axisMight() {
    return poster(QColor(250, 214, 110), QColor(214, 110, 40), [](QPainter& p) {
        sunburst(p, QPointF(190, 150), 300, 24, QColor(255, 240, 200, 70), QColor(0, 0, 0, 0));
        const Shape bomber = bomberPlan();
        // Bombers and tanks alternate between power 1's and power 3's territory colours.
        const QColor grey = rgb(powerInfoTable[1].mapColor), yellow = rgb(powerInfoTable[3].mapColor);
        const QPointF formation[] = {{60, 40}, {100, 26}, {100, 58}, {140, 12}, {140, 44}, {180, 30}};
        for (int i = 0; i < 6; ++i)
            figure(p, bomber, QRectF(formation[i].x() - 16, formation[i].y() - 12, 30, 24), i % 2 ? yellow : grey, 1.0,
                   false, 60);
        // Ridge and armour.
        ground(p, 150, {80, 128}, {160, 140}, 124, QColor(70, 52, 30));
        const Shape tank = tankSide();
        for (int i = 0; i < 4; ++i)
            figure(p, tank, QRectF(8 + i * 60, 118 - i * 3, 48, 28), i % 2 ? yellow : grey, 1.1);
        captionBand(p, QStringLiteral("AXIS MIGHT"), QColor(30, 30, 30), QColor(250, 200, 60), 22);
    });
}

QImage casperinSurrenders() {
    return poster(QColor(60, 50, 60), QColor(220, 120, 60), [](QPainter& p) {
        // Smoke over the ruins.
        p.setPen(Qt::NoPen);
        // Overlapping translucent ellipses in three staggered heights build the smoke.
        for (int i = 0; i < 7; ++i) {
            p.setBrush(QColor(40, 36, 40, 70));
            p.drawEllipse(QPointF(30 + i * 32, 70 - (i % 3) * 12), 30, 18);
        }
        // A ruined skyline from seed 7, with no windows.
        skyline(p, 166, posterW, 7, QColor(34, 28, 30), true);
        // The white flag above the ruins.
        p.setPen(QPen(QColor(30, 26, 24), 2));
        p.drawLine(QPointF(126, 68), QPointF(126, 140));
        QPainterPath flag;
        flag.moveTo(127, 70);
        flag.cubicTo(140, 64, 150, 78, 168, 72);
        flag.lineTo(166, 96);
        flag.cubicTo(150, 102, 140, 88, 127, 94);
        flag.closeSubpath();
        p.fillPath(flag, QColor(248, 246, 238));
        p.strokePath(flag, QPen(QColor(120, 110, 100), 0.8));
        captionBand(p, QStringLiteral("CASPERIN SURRENDERS"), QColor(236, 226, 200), QColor(40, 30, 24), 17);
    });
}

// --- Allied victory -------------------------------------------------------

// A front page: masthead, a headline in two lines, columns and a picture box.
template <typename Picture>
QImage frontPage(int w, int h, const QString& masthead, const QString& line1, const QString& line2, double headSize,
                 Picture picture) {
    // The masthead font is 9% of the page height, with a double rule under it.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, w, h), QColor(240, 232, 210));
    p.setPen(QColor(30, 26, 22));
    p.setFont(serif(h * 0.09));
    p.drawText(QRectF(0, 6, w, h * 0.11), Qt::AlignCenter, masthead);
    p.fillRect(QRectF(8, 6 + h * 0.12, w - 16, 1.5), QColor(30, 26, 22));
    p.fillRect(QRectF(8, 9 + h * 0.12, w - 16, 0.8), QColor(30, 26, 22));
    const double headTop = 12 + h * 0.12;
    lettering(p, line1, QRectF(0, headTop, w, headSize * 1.05), serif(headSize), QColor(20, 16, 14), QColor(20, 16, 14), 0.5);
    double y = headTop + headSize * 1.05;
    // An empty second line is skipped, so the picture box moves up by one headline height.
    if (!line2.isEmpty()) {
        lettering(p, line2, QRectF(0, y, w, headSize * 1.05), serif(headSize), QColor(20, 16, 14), QColor(20, 16, 14), 0.5);
        y += headSize * 1.05;
    }
    y += 4;
    // Picture box on the left, columns of text beside it.
    const QRectF box(10, y, w * 0.46, h - y - 10);
    p.save();
    p.setClipRect(box);
    picture(p, box);
    p.restore();
    p.setPen(QPen(QColor(30, 26, 22), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    // The seed comes from the page size, so each page size always gets the same dummy text. Lines
    // run every 4.5 pixels in two columns, each 60–99% of the column width.
    QRandomGenerator rng(w * 31 + h);
    const double colLeft = box.right() + 8, colW = (w - 10 - colLeft - 6) / 2;
    for (int c = 0; c < 2; ++c)
        for (double ly = y + 2; ly < h - 10; ly += 4.5) {
            const double len = colW * (0.6 + rng.bounded(40) / 100.0);
            p.fillRect(QRectF(colLeft + c * (colW + 6), ly, len, 1.6), QColor(110, 100, 90));
        }
    paperEdge(p, w, h);
    return img;
}

QImage unconditionalSurrender() {
    return frontPage(posterW, posterH, QStringLiteral("THE ALLIED HERALD"), QStringLiteral("UNCONDITIONAL"),
                     QStringLiteral("SURRENDER"), 26, [](QPainter& p, QRectF r) {
                         // The signing table.
                         p.fillRect(r, QColor(200, 190, 170));
                         // The lower part below the middle is the table top; a small white sheet
                         // and a pen line sit on it.
                         p.fillRect(QRectF(r.left(), r.center().y() + 8, r.width(), r.height()), QColor(90, 64, 40));
                         p.fillRect(QRectF(r.center().x() - 22, r.center().y(), 44, 12), QColor(248, 246, 236));
                         p.setPen(QPen(QColor(20, 20, 20), 1.5));
                         p.drawLine(r.center() + QPointF(6, 2), r.center() + QPointF(18, -10));
                         const Shape soldier = infantrySide();
                         silhouetteFigure(p, soldier, QRectF(r.left() + 2, r.top() + 8, 30, 44), QColor(60, 56, 52));
                         silhouetteFigure(p, soldier, QRectF(r.right() - 30, r.top() + 8, 30, 44), QColor(60, 56, 52));
                     });
}

QImage victoryInEurope() {
    return poster(QColor(24, 46, 110), QColor(120, 150, 200), [](QPainter& p) {
        // A great V in the three colours.
        const QPainterPath v = poly({{60, 14}, {88, 14}, {125, 112}, {162, 14}, {190, 14}, {138, 146}, {112, 146}});
        // The white stroke is 6 wide and centred on the edge, and the fill covers its inner half,
        // leaving a 3-pixel white rim round the red V.
        p.strokePath(v, QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.fillPath(v, QColor(200, 24, 36));
        // A crowd cheering below.
        QRandomGenerator rng(45);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 34; ++i) {
            const double x = rng.bounded(260) - 5, y = 150 + rng.bounded(14);
            p.setBrush(QColor(20 + rng.bounded(30), 20 + rng.bounded(20), 30));
            p.drawEllipse(QPointF(x, y), 5, 6);
            p.drawRect(QRectF(x - 7, y + 5, 14, 30));
            if (rng.bounded(2)) p.drawRect(QRectF(x + 4, y - 14, 3, 18)); // a raised arm
        }
        captionBand(p, QStringLiteral("VICTORY IN EUROPE"), QColor(250, 246, 236), QColor(24, 40, 100), 19);
    });
}

QImage alliedFlags() {
    return poster(QColor(90, 150, 220), QColor(210, 230, 245), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        // Four translucent white ellipses make clouds.
        for (QPointF c : {QPointF(40, 30), QPointF(70, 26), QPointF(190, 50), QPointF(214, 44)}) p.drawEllipse(c, 22, 9);
        flagOnPole(p, QPointF(22, 30), 160, QSizeF(62, 40), 0.10, flagSovietUnion);
        flagOnPole(p, QPointF(98, 22), 170, QSizeF(64, 34), -0.06, flagUnitedKingdom);
        flagOnPole(p, QPointF(174, 30), 160, QSizeF(64, 36), 0.08, flagUnitedStates);
        // The ground is drawn after the flags so it covers the foot of each pole.
        ground(p, 176, {90, 160}, {160, 168}, 158, QColor(70, 110, 50));
        lettering(p, QStringLiteral("UNITED IN VICTORY"), QRectF(0, 172, posterW, 26), serif(18), QColor(250, 246, 236),
                  QColor(30, 40, 30), 2);
    });
}

QImage victoryFireworks() {
    return poster(QColor(8, 10, 30), QColor(40, 30, 70), [](QPainter& p) {
        // A fixed seed gives the same bursts each run, each with a radius from 22 to 35.
        QRandomGenerator rng(1945);
        const QColor colors[] = {{250, 80, 70}, {250, 240, 200}, {90, 150, 255}, {250, 210, 80}, {130, 240, 140}};
        const QPointF bursts[] = {{50, 50}, {128, 34}, {200, 60}, {92, 92}, {170, 106}};
        for (int b = 0; b < 5; ++b) {
            const QColor c = colors[b];
            const double r = 22 + rng.bounded(14);
            for (int i = 0; i < 26; ++i) {
                // Each of the 26 rays is jittered by up to 0.09 radians. Its gradient fades inward
                // to alpha 40 at 30% of the radius, and a brighter dot caps the ray.
                const double a = 2 * M_PI * i / 26 + rng.bounded(10) / 100.0;
                const QPointF d(std::cos(a), std::sin(a));
                QLinearGradient g(bursts[b] + d * r * 0.3, bursts[b] + d * r);
                g.setColorAt(0, QColor(c.red(), c.green(), c.blue(), 40));
                g.setColorAt(1, c);
                p.setPen(QPen(QBrush(g), 1.4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(bursts[b] + d * r * 0.3, bursts[b] + d * r);
                p.setPen(Qt::NoPen);
                p.setBrush(c.lighter(120));
                p.drawEllipse(bursts[b] + d * (r + 1.5), 1.2, 1.2);
            }
        }
        // Searchlights and the city below.
        for (double x : {40.0, 210.0}) {
            // Beams left of the centre line at x 125 lean right and beams right of it lean left,
            // so they converge over the city.
            QPolygonF beam({QPointF(x, 170), QPointF(x + (x < 125 ? 40 : -40) - 8, 0), QPointF(x + (x < 125 ? 40 : -40) + 8, 0)});
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 230, 200, 40));
            p.drawPolygon(beam);
        }
        // An intact skyline with lit windows.
        skyline(p, 172, posterW, 11, QColor(16, 14, 24), false, QColor(250, 210, 110));
        captionBand(p, QStringLiteral("THE WORLD CELEBRATES"), QColor(16, 14, 24), QColor(250, 220, 120), 17);
    });
}

QImage flagRaising() {
    return poster(QColor(230, 120, 60), QColor(250, 220, 150), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 236, 180));
        p.drawEllipse(QPointF(70, 130), 34, 34);
        // The summit.
        QPainterPath hill;
        hill.moveTo(0, 200);
        hill.lineTo(0, 170);
        hill.cubicTo(60, 160, 110, 150, 150, 150);
        hill.cubicTo(190, 150, 220, 166, 250, 172);
        hill.lineTo(250, 200);
        hill.closeSubpath();
        p.fillPath(hill, QColor(40, 30, 26));
        // The pole going up, and the figures raising it.
        const QColor dark(34, 26, 24);
        const QPointF foot(122, 156), top(168, 40);
        p.setPen(QPen(dark, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(foot, top);
        p.save();
        QTransform t;
        t.translate(top.x(), top.y());
        // The flag is turned 8° about the top of the pole so it trails away from the slanting
        // pole.
        t.rotate(8);
        p.setTransform(t, true);
        flagUnitedStates(p, QRectF(0, -2, 54, 32));
        p.restore();
        const Shape soldier = infantrySide();
        const QPointF figures[] = {{116, 150}, {130, 140}, {144, 130}, {154, 120}, {104, 154}};
        // Five figures are tilted 28°, 25°, 22°, 19° and 16°, leaning into the pole.
        for (int i = 0; i < 5; ++i)
            silhouetteFigure(p, soldier, QRectF(figures[i].x() - 12, figures[i].y() - 22, 26, 34), dark, 28 - i * 3);
        captionBand(p, QStringLiteral("THE FLAG IS RAISED"), QColor(40, 30, 26), QColor(250, 226, 170), 18);
    });
}

QImage termsAccepted() {
    return poster(QColor(150, 190, 225), QColor(250, 230, 200), [](QPainter& p) {
        // The mountain over the bay.
        const QPainterPath mountain = poly({{40, 130}, {112, 48}, {132, 48}, {210, 130}});
        p.fillPath(mountain, QColor(90, 100, 130));
        const QPainterPath snow = poly({{96, 66}, {112, 48}, {132, 48}, {150, 68}, {138, 64}, {128, 72}, {118, 63}, {106, 71}});
        p.fillPath(snow, QColor(250, 250, 252));
        // The water gradient is drawn over everything below y 130, where the mountain's base ends.
        sky(p, QRectF(0, 130, posterW, 70), QColor(60, 100, 150), QColor(20, 40, 80));
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        // Wave lines start and end at x positions that cycle with y, so they do not stack evenly.
        for (int y = 136; y < 166; y += 5) p.drawLine(QPointF(10 + (y % 3) * 20, y), QPointF(80 + (y % 4) * 30, y));
        const Shape ship = battleshipSide();
        // The battleship is mirrored, so it faces west.
        figure(p, ship, QRectF(30, 104, 190, 44), QColor(104, 112, 122), 1.4, true);
        captionBand(p, QStringLiteral("TERMS ACCEPTED"), QColor(240, 236, 226), QColor(150, 20, 30), 20);
    });
}

// --- About box --------------------------------------------------------------

// Coastlines sketched by hand, a few points per coast (longitude, latitude):
// enough to know the world at a glance on a 300-pixel card.
const QVector<QVector<QPointF>> coasts = {
    // Eurasia
    {{-5.6, 36}, {0, 38.7}, {3, 42}, {9, 44}, {12, 42}, {15.6, 38}, {18.5, 40}, {13.5, 44}, {12.5, 45.5}, {19, 42},
     {23, 37}, {26, 41}, {27, 37}, {36, 36.7}, {35, 32}, {34.5, 29.5}, {39, 22}, {43, 13}, {52, 16}, {59, 22.5},
     {56.3, 26}, {51, 24.5}, {48, 29.5}, {56, 27}, {62, 25}, {67, 24.8}, {70, 21}, {73, 16}, {77.5, 8}, {80, 15},
     {87, 21}, {91, 22}, {94, 17}, {98, 16}, {98, 8}, {103.5, 1.3}, {103, 5.5}, {100, 13.5}, {105, 8.6}, {109, 11.5},
     {106, 19}, {110, 21}, {117, 23}, {122, 30}, {119, 35}, {122, 37}, {118, 38.5}, {121, 40.5}, {126.5, 35},
     {129.5, 37}, {130, 42.5}, {135, 43}, {140, 48}, {138, 54}, {143, 59}, {155, 57}, {156, 51}, {163, 60},
     {180, 65}, {180, 69}, {160, 70}, {140, 72.5}, {113, 74}, {105, 77.5}, {80, 73}, {72, 72.5}, {70, 66.5},
     {60, 68.5}, {44, 68.5}, {41, 66}, {33, 69}, {25, 71}, {15, 69}, {5, 62}, {5, 58.5}, {11, 59}, {12, 56}, {16, 56},
     {19, 59}, {18, 62}, {21, 65.5}, {25, 65.5}, {21, 61}, {30, 60}, {23, 59}, {21, 55}, {14, 54}, {10, 54}, {9, 57},
     {8, 53.5}, {3, 51}, {-1.5, 49.5}, {-4.5, 48.5}, {-1.5, 46}, {-1.5, 43.5}, {-9, 42.5}, {-8.8, 37}},
    // Africa
    {{-17, 21}, {-16, 28}, {-10, 30}, {-6, 36}, {10, 37}, {11, 33}, {20, 31}, {32, 31}, {34, 28}, {43, 12}, {51, 12},
     {42, -2}, {40, -15}, {35, -24}, {32, -29}, {27, -34}, {20, -35}, {18, -32}, {14, -23}, {12, -17}, {13, -6},
     {9, 1}, {9, 4}, {4, 6}, {-8, 4}, {-13, 8}, {-17, 14}},
    {{44, -25}, {47, -25}, {50, -15}, {49, -12}, {44, -17}},                                   // Madagascar
    {{-5, 50}, {1, 51}, {2, 53}, {-2, 56}, {-2, 58}, {-5, 58.5}, {-6, 56}, {-3, 54}, {-5, 52}}, // Britain
    {{-10, 52}, {-6, 52}, {-6, 55}, {-8, 55}, {-10, 54}},                                       // Ireland
    {{-24, 64}, {-14, 64}, {-14, 66}, {-22, 66.5}},                                             // Iceland
    {{130, 31}, {131.5, 34}, {135, 34}, {140, 35}, {142, 40}, {141.5, 45}, {140, 41.5}, {140, 38.5}, {136.5, 37},
     {133, 35.5}},                                                                              // Japan
    {{120, 16}, {122, 18.5}, {124, 13}, {121, 13.5}},                                           // Luzon
    {{95.5, 5.5}, {98, 4}, {104, -2}, {106, -6}, {102, -4}, {97, 2}},                           // Sumatra
    {{109, 1.5}, {113, 3}, {117, 7}, {119, 5}, {118, 1}, {116.5, -3.5}, {111, -3}, {109, -0.5}}, // Borneo
    {{105, -6}, {114.5, -7.7}, {114, -8.7}, {106, -7.4}},                                       // Java
    {{131, -1}, {141, -2.5}, {151, -10.5}, {143, -9}, {138, -8}, {132.5, -4}},                 // New Guinea
    {{114, -22}, {115, -34}, {118, -35}, {124, -33.5}, {131, -31.5}, {137.5, -35}, {140, -38}, {146, -39},
     {150, -37.5}, {153, -28}, {146, -19}, {145.5, -15}, {142.5, -10.7}, {141.5, -17}, {140, -17.5}, {136, -12},
     {131, -11.5}, {129, -15}, {126, -14}, {122, -17.5}},                                      // Australia
    {{-45, 60}, {-40, 65}, {-22, 70}, {-20, 76}, {-17, 81}, {-40, 83}, {-60, 82}, {-72, 78}, {-65, 76}, {-55, 72},
     {-52, 66}, {-48, 61}},                                                                     // Greenland
    {{-168, 66}, {-164, 60}, {-157, 58}, {-152, 60}, {-140, 60}, {-135, 57}, {-130, 54}, {-125, 49}, {-124, 42},
     {-120, 34.5}, {-117, 32.5}, {-110, 23}, {-106, 23}, {-105, 19.5}, {-96, 16}, {-92, 14.5}, {-87, 13}, {-84, 10},
     {-80, 8}, {-77.5, 8.5}, {-81, 9}, {-83.5, 11}, {-83.5, 15}, {-88, 16}, {-87.5, 21.5}, {-90.5, 21}, {-91, 18.5},
     {-94.5, 18.5}, {-97.5, 22}, {-97.5, 27}, {-94, 29.5}, {-89.5, 29.3}, {-85, 29.8}, {-82.7, 28}, {-81, 25.2},
     {-80, 27}, {-81.4, 31}, {-76, 35}, {-76, 37}, {-74, 40.5}, {-70, 41.5}, {-70, 43.5}, {-66, 44.5}, {-61, 45.3},
     {-66, 49}, {-60, 50}, {-56, 52}, {-61, 56}, {-64.5, 60}, {-70, 59}, {-78, 62.5}, {-77, 55.5}, {-80, 51},
     {-82.5, 52.8}, {-87, 55.5}, {-92.5, 57}, {-94.5, 59}, {-90, 64}, {-86, 67}, {-82, 69}, {-95, 70}, {-105, 68},
     {-115, 68}, {-125, 70}, {-140, 69.6}, {-156, 71.3}, {-162, 70}, {-166, 68.5}},             // North America
    {{-85, 22}, {-74, 20}, {-77, 20}, {-82, 23}},                                               // Cuba
    {{-77.5, 8.5}, {-72, 11.8}, {-63, 10.7}, {-60, 8.5}, {-52, 5}, {-50, 0}, {-44, -2.5}, {-35, -5.5}, {-35, -9},
     {-39, -13}, {-41, -22}, {-48, -26}, {-53, -34}, {-58, -34.5}, {-57, -38}, {-62, -39}, {-65, -45}, {-68, -50},
     {-69, -55}, {-72, -53}, {-75, -46}, {-73, -37}, {-71, -30}, {-70.5, -18}, {-76, -14}, {-81, -6}, {-80, -1},
     {-77.5, 4}},                                                                               // South America
};
// Painted after the coasts in the sea colour, so they cut water out of the land they sit on.
const QVector<QVector<QPointF>> inlandSeas = {
    {{28, 41.5}, {29, 45}, {33, 46}, {36, 45.3}, {39.5, 47}, {41.5, 42}, {36, 41.5}, {31, 41}},  // Black Sea
    {{47, 45}, {49.5, 46.5}, {53, 45}, {53, 41}, {54, 37}, {50.5, 37}, {49, 40}, {47.5, 42}},    // Caspian
};

QImage aboutMap() {
    QImage img = canvas(300, 300);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient parchment(QPointF(150, 150), 220);
    parchment.setColorAt(0, QColor(242, 228, 188));
    parchment.setColorAt(1, QColor(200, 166, 110));
    p.fillRect(QRectF(0, 0, 300, 300), parchment);
    p.setPen(QColor(70, 46, 20));
    p.setFont(serif(22));
    p.drawText(QRectF(0, 14, 300, 30), Qt::AlignCenter, QStringLiteral("THE WORLD AT WAR"));
    p.setFont(serif(12, false));
    p.drawText(QRectF(0, 40, 300, 16), Qt::AlignCenter, QStringLiteral("Spring 1942"));

    // The world from 80°N to 60°S, cut in the Pacific as on the game's map.
    const QRectF sea(12, 66, 276, 276.0 * 140 / 360);
    auto at = [&](QPointF lonLat) {
        // Longitudes below −170 get 360 added, so the map runs from −170 to 190 and the cut falls
        // in the Pacific. For example London (−0.1, 51.5) lands at about x 142.3, y 87.8.
        double lon = lonLat.x() < -170 ? lonLat.x() + 360 : lonLat.x();
        return QPointF(sea.left() + (lon + 170) / 360 * sea.width(), sea.top() + (80 - lonLat.y()) / 140 * sea.height());
    };
    p.fillRect(sea, QColor(150, 176, 170));
    p.setPen(QPen(QColor(90, 110, 100, 110), 0.6));
    // Meridians every 30° from −150, and parallels every 20°. The parallels end at 189.9, just
    // inside the right edge.
    for (int lon = -150; lon < 190; lon += 30) p.drawLine(at({double(lon), 80}), at({double(lon), -60}));
    for (int lat = -60; lat <= 80; lat += 20) p.drawLine(at({-170, double(lat)}), at({189.9, double(lat)}));
    // Each point list becomes a closed path; coasts are filled in land colour and then outlined.
    auto shape = [&](const QVector<QPointF>& pts) {
        QPolygonF poly;
        for (QPointF pt : pts) poly << at(pt);
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        return path;
    };
    for (const auto& coast : coasts) {
        p.fillPath(shape(coast), QColor(214, 190, 136));
        p.strokePath(shape(coast), QPen(QColor(104, 74, 40), 0.9));
    }
    for (const auto& lake : inlandSeas) {
        p.fillPath(shape(lake), QColor(150, 176, 170));
        p.strokePath(shape(lake), QPen(QColor(104, 74, 40), 0.7));
    }
    p.setPen(QPen(QColor(70, 46, 20), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sea);
    // The five capitals.
    const QPointF capitals[5] = {{37.6, 55.8}, {13.4, 52.5}, {-0.1, 51.5}, {139.7, 35.7}, {-77, 38.9}};
    for (int power = 0; power < 5; ++power) {
        const QPointF c = at(capitals[power]);
        symbolDisc(p, power, c - QPointF(6, 6), 12);
        p.setPen(QPen(QColor(40, 30, 20), 0.8));
        p.drawEllipse(c, 6, 6);
    }
    // The powers, in turn order, along the foot.
    for (int power = 0; power < 5; ++power) {
        const QPointF c(36 + power * 57, 232);
        symbolDisc(p, power, c - QPointF(16, 16), 32);
        p.setPen(QPen(QColor(40, 30, 20), 1));
        p.drawEllipse(c, 16, 16);
        p.setPen(QColor(70, 46, 20));
        p.setFont(sans(10));
        p.drawText(QRectF(c.x() - 30, c.y() + 18, 60, 14), Qt::AlignCenter,
                   QString::fromLatin1(powerInfoTable[power].countryName));
    }
    p.setPen(QColor(70, 46, 20));
    p.setFont(serif(12, false));
    p.drawText(QRectF(0, 270, 300, 16), Qt::AlignCenter, QStringLiteral("Five powers. One world."));
    p.setPen(QPen(QColor(80, 56, 30), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 297, 297));
    return img;
}

QImage blitz() {
    QImage img = canvas(188, 132);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, QRectF(0, 0, 188, 132), QColor(10, 10, 24), QColor(120, 40, 20));
    for (double x : {30.0, 100.0, 160.0}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 230, 200, 46));
        // Each beam's top is offset by x/4, so the three beams fan out differently.
        p.drawPolygon(QPolygonF({QPointF(x, 132), QPointF(x - 34 + x / 4, 0), QPointF(x - 20 + x / 4, 0)}));
    }
    const Shape bomber = bomberPlan();
    const QPointF planes[] = {{40, 26}, {80, 16}, {120, 30}, {150, 14}};
    // Four bomber silhouettes turned 95°.
    for (QPointF c : planes) silhouetteFigure(p, bomber, QRectF(c.x() - 13, c.y() - 10, 26, 20), QColor(16, 16, 20), 95);
    // Fires.
    for (int i = 0; i < 6; ++i) {
        // Six glows, 32 pixels apart along y 112, fade from warm yellow to clear orange.
        QRadialGradient glow(QPointF(15 + i * 32, 112), 30);
        glow.setColorAt(0, QColor(255, 200, 80, 200));
        glow.setColorAt(1, QColor(255, 80, 20, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(15 + i * 32, 112), 30, 24);
    }
    // The ruined skyline's base is the picture's bottom edge.
    skyline(p, 132, 188, 1940, QColor(16, 10, 12), true);
    p.setPen(QPen(QColor(20, 14, 10), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 186, 130));
    return img;
}

QImage newspaper() {
    // An empty QString skips the headline's second line, so the picture box starts one line
    // higher.
    return frontPage(259, 135, QStringLiteral("THE WORLD DISPATCH"), QStringLiteral("WAR!"), QString(), 30,
                     [](QPainter& p, QRectF r) {
                         sky(p, r, QColor(120, 116, 110), QColor(200, 196, 186));
                         const Shape tank = tankSide();
                         silhouetteFigure(p, tank, QRectF(r.left() + 10, r.bottom() - 26, 44, 24), QColor(40, 38, 36));
                         const Shape plane = fighterPlan();
                         silhouetteFigure(p, plane, QRectF(r.right() - 40, r.top() + 6, 22, 20), QColor(40, 38, 36), 80);
                     });
}

} // namespace

void makePosters(const QDir& resources) {
    const struct {
        const char* file;
        QImage (*make)();
    } posters[] = {
        {"Vorlund Triumphant.jpg", vorlundTriumphant},
        {"Axis Might.jpg", axisMight},
        {"CasperinSurrenders.jpg", casperinSurrenders},
        {"UnconditionalSurrender.jpg", unconditionalSurrender},
        {"VictoryNaziSurrender.jpg", victoryInEurope},
        {"Flags.jpg", alliedFlags},
        {"VictoryFireworks.jpg", victoryFireworks},
        {"Iwo Jima.jpg", flagRaising},
        {"Japanese Accept Terms.jpg", termsAccepted},
        {"AboutMap.jpg", aboutMap},
        {"Blitz.jpg", blitz},
        {"Newspaper.jpg", newspaper},
    };
    // Each maker is called and its image written as JPEG under the paired name. The first nine
    // names are the ones postersSheet reads back, and the last three are the ones miscSheet reads
    // back.
    for (const auto& poster : posters) saveJpeg(poster.make(), resources.filePath(poster.file));
}

} // namespace Art
