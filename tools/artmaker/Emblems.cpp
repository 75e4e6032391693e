// National symbols, industrial complexes, the game's logo and the maker's logo.
#include "ArtMaker.h"

#include <QPainter>
#include <QtMath>

namespace Art {

// Ten vertices 36 degrees apart alternate between the outer and inner radius, starting straight up
// at −90°. The result is a closed five-pointed star with one point at the top.
QPainterPath star(QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt = centre + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

namespace {

void disc(QPainter& p, QPointF c, double r, QColor color) {
    // With no pen, the disc ends exactly at radius r, so discs stacked with smaller radii leave
    // clean rings.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

// The cross of the German forces: a black cross edged in white.
void balkenkreuz(QPainter& p, QPointF c, double half, double arm, double edge) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white bars are longer and wider by edge on every side and are drawn first. The black
    // bars drawn over them leave a white rim exactly edge wide. arm is the bar thickness and half
    // is half the bar length.
    p.drawRect(QRectF(c.x() - arm / 2 - edge, c.y() - half - edge, arm + 2 * edge, 2 * (half + edge)));
    p.drawRect(QRectF(c.x() - half - edge, c.y() - arm / 2 - edge, 2 * (half + edge), arm + 2 * edge));
    p.setBrush(QColor(16, 16, 16));
    p.drawRect(QRectF(c.x() - arm / 2, c.y() - half, arm, 2 * half));
    p.drawRect(QRectF(c.x() - half, c.y() - arm / 2, 2 * half, arm));
}

} // namespace

QImage nationalSymbol(int power, int diameter) {
    // The image starts white and each symbol is a disc inside it, so the corners stay white.
    // Everything that shows a symbol clips it to a circle.
    QImage img(diameter, diameter, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = diameter;
    const QPointF c(d / 2, d / 2);
    const double r = d / 2;
    switch (power) {
    case 0: // Soviet Union: the red star
        disc(p, c, r, QColor(150, 20, 18));
        disc(p, c, r * 0.90, QColor(248, 244, 232));
        p.setBrush(QColor(120, 10, 10));
        // A darker, larger star goes under a lighter, smaller one, leaving a dark outline. Both
        // are shifted 0.05·r down from the centre.
        p.drawPath(star(c + QPointF(0, r * 0.05), r * 0.84, r * 0.34));
        p.setBrush(QColor(214, 28, 24));
        p.drawPath(star(c + QPointF(0, r * 0.05), r * 0.74, r * 0.29));
        break;
    case 1: // Germany: the Balkenkreuz on field grey
        disc(p, c, r, QColor(40, 44, 40));
        disc(p, c, r * 0.92, QColor(176, 180, 170));
        // At the 84-pixel size r is 42, giving a half-length of 26.04, a thickness of 11.76 and a
        // white edge of 3.78 pixels.
        balkenkreuz(p, c, r * 0.62, r * 0.28, r * 0.09);
        break;
    case 2: // United Kingdom: the roundel with its yellow rim
        disc(p, c, r, QColor(236, 190, 40));
        disc(p, c, r * 0.88, QColor(28, 52, 128));
        disc(p, c, r * 0.62, QColor(250, 250, 246));
        disc(p, c, r * 0.36, QColor(196, 24, 36));
        break;
    case 3: // Japan: the red disc
        disc(p, c, r, QColor(60, 40, 30));
        disc(p, c, r * 0.93, QColor(250, 248, 240));
        disc(p, c, r * 0.60, QColor(190, 0, 40));
        break;
    default: // United States: the white star on blue
        disc(p, c, r, QColor(235, 235, 235));
        disc(p, c, r * 0.92, QColor(24, 44, 104));
        p.setBrush(QColor(252, 252, 252));
        p.drawPath(star(c + QPointF(0, r * 0.06), r * 0.86, r * 0.34));
        break;
    }
    return img;
}

void makeNationalSymbols(const QDir& resources) {
    const char* names[5] = {"USSRIcon.jpg", "GermanyIcon.jpg", "UKIcon.jpg", "JapanIcon.jpg", "USAIcon.jpg"};
    // Each power's symbol is written at 84 pixels under the same name order that miscSheet reads
    // back.
    for (int power = 0; power < 5; ++power) saveJpeg(nationalSymbol(power, 84), resources.filePath(names[power]));

    // At 15 pixels the cross is set pixel by pixel, so it stays crisp.
    QImage small(15, 15, QImage::Format_RGB32);
    small.fill(QColor(176, 180, 170));
    QPainter p(&small);
    // The two white bars, 3 wide and 13 long, plus the two bars 5 wide and 11 long, give the white
    // rim a stepped corner. The black arms, 3 wide and 11 long, cover x 6–8 and y 2–12, so one
    // white pixel remains round them.
    p.fillRect(6, 1, 3, 13, Qt::white);
    p.fillRect(1, 6, 13, 3, Qt::white);
    p.fillRect(5, 2, 5, 11, Qt::white);
    p.fillRect(2, 5, 11, 5, Qt::white);
    p.fillRect(6, 2, 3, 11, QColor(16, 16, 16));
    p.fillRect(2, 6, 11, 3, QColor(16, 16, 16));
    p.end();
    saveJpeg(small, resources.filePath("SmallGermanyIcon.jpg"));
}

namespace {

// A factory: saw-tooth roofs and two smoking chimneys, drawn in the box.
Icon factory(QSize size, QRectF box) {
    // The factory is drawn on a transparent layer first; its alpha then becomes the mask. The at
    // lambda maps fractions from 0 to 1 into the box, so one drawing serves both sizes.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    auto at = [&](double x, double y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    QPainterPath body;
    body.moveTo(at(0.02, 1.0));
    body.lineTo(at(0.02, 0.52));
    // Three saw-teeth, each 0.22 of the box wide, rise from height 0.52 to a peak of 0.36 at their
    // right end and drop straight back down.
    for (int i = 0; i < 3; ++i) {
        const double x = 0.02 + i * 0.22;
        body.lineTo(at(x + 0.22, 0.36));
        body.lineTo(at(x + 0.22, 0.52));
    }
    body.lineTo(at(0.98, 0.52));
    body.lineTo(at(0.98, 1.0));
    body.closeSubpath();
    QPainterPath stacks;
    stacks.addRect(QRectF(at(0.72, 0.10), at(0.80, 0.55)));
    stacks.addRect(QRectF(at(0.86, 0.20), at(0.94, 0.55)));
    QPainterPath smoke;
    smoke.addEllipse(QRectF(at(0.62, 0.0), at(0.78, 0.12)));
    smoke.addEllipse(QRectF(at(0.52, 0.02), at(0.64, 0.11)));
    // Body, chimneys and smoke are merged and simplified into one outline, so the thick stroke
    // traces only the outer edge and not the seams between parts.
    const QPainterPath all = body.united(stacks).united(smoke).simplified();
    // The pen scales with the image width but is never thinner than 1. At 42 pixels w is 1.235 and
    // the stroke is about 2.7 wide. Stroking before filling lets the fills cover the inner half of
    // the stroke.
    const double w = qMax(1.0, size.width() / 34.0);
    p.strokePath(all, QPen(QColor(20, 18, 16), w * 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(smoke, QColor(170, 170, 165));
    p.fillPath(stacks, QColor(120, 40, 30));
    p.fillPath(body, QColor(96, 92, 84));
    // Roof lights and lit windows.
    for (int i = 0; i < 3; ++i) {
        const double x = 0.02 + i * 0.22;
        const QPainterPath glass = poly({at(x + 0.20, 0.40), at(x + 0.20, 0.50), at(x + 0.06, 0.50)});
        p.fillPath(glass, QColor(250, 210, 90));
    }
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(at(0.10 + i * 0.22, 0.64), at(0.20 + i * 0.22, 0.80)), QColor(250, 210, 90));
    p.fillRect(QRectF(at(0.02, 0.92), at(0.98, 1.0)), QColor(60, 56, 50));
    p.end();

    Icon icon;
    // The picture is flattened over the body grey so that the JPEG carries no alpha. Its edges
    // blend into that grey rather than into black or white.
    icon.picture = QImage(size, QImage::Format_RGB32);
    icon.picture.fill(QColor(96, 92, 84));
    QPainter q(&icon.picture);
    q.drawImage(0, 0, layer);
    q.end();
    icon.mask = QImage(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) icon.mask.scanLine(y)[x] = uchar(255 - qAlpha(layer.pixel(x, y)));
    return icon;
}

} // namespace

void makeComplexIcons(const QDir& resources) {
    // The large icon is 42 by 38 with the drawing inset 3 pixels on every side.
    const Icon large = factory({42, 38}, QRectF(3, 3, 36, 32));
    saveJpeg(large.picture, resources.filePath("ComplexIcon.jpg"));
    saveJpeg(large.mask, resources.filePath("ComplexMask.jpg"));
    // The purchase button shows this picture from (5, 3) in a 30-pixel square,
    // so the factory sits in the middle with that margin all round.
    const Icon small = factory({40, 36}, QRectF(10.5, 8.5, 19, 19));
    saveJpeg(small.picture, resources.filePath("SmallComplexIcon.jpg"));
    saveJpeg(small.mask, resources.filePath("SmallComplexMask.jpg"));
}

namespace {

// The game's emblem: a globe crossed by a sword, with the name on a banner.
void emblem(QPainter& p, bool maskOnly) {
    const QPointF c(80, 74);
    // In mask mode every fill becomes black, so the mask needs only the outer disc and the banner,
    // which cover all the inner detail. Otherwise ink is an invalid QColor that is never used.
    const QColor ink = maskOnly ? Qt::black : QColor();
    auto fill = [&](QColor color) { return maskOnly ? ink : color; };
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill(QColor(150, 110, 40)));
    p.drawEllipse(c, 70, 70);
    if (!maskOnly) {
        p.setBrush(QColor(24, 36, 58));
        p.drawEllipse(c, 64, 64);
        QRadialGradient sea(c + QPointF(-16, -18), 70);
        sea.setColorAt(0, QColor(58, 96, 140));
        sea.setColorAt(1, QColor(20, 34, 60));
        p.setBrush(sea);
        p.drawEllipse(c, 52, 52);
        // Graticule.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 160, 80), 1.4));
        // Two meridian ellipses, 0.35 and 0.7 of the radius wide, plus the central line. Each
        // parallel is cut to the circle: at y = ±30 its half-length is √(52² − 30²) ≈ 42.5.
        for (double k : {0.35, 0.7}) p.drawEllipse(c, 52 * k, 52);
        p.drawLine(c + QPointF(0, -52), c + QPointF(0, 52));
        for (double y : {-30.0, 0.0, 30.0}) {
            const double half = std::sqrt(52.0 * 52 - y * y);
            p.drawLine(c + QPointF(-half, y), c + QPointF(half, y));
        }
        p.setPen(QPen(QColor(200, 160, 80), 2));
        p.drawEllipse(c, 52, 52);
        // Sword, point down, its hilt above the globe.
        p.setPen(QPen(QColor(30, 30, 30), 1.2));
        p.setBrush(QColor(214, 218, 224));
        // The blade runs from 44 pixels above the centre to a point 46 pixels below it. The grip,
        // the cross-guard and the pommel at −66 sit above the globe's top edge at −52.
        p.drawPolygon(QPolygonF({c + QPointF(-4, -44), c + QPointF(4, -44), c + QPointF(4, 36), c + QPointF(0, 46),
                                 c + QPointF(-4, 36)}));
        p.setBrush(QColor(92, 52, 24));
        p.drawRect(QRectF(c.x() - 3.5, c.y() - 64, 7, 15));
        p.setBrush(QColor(196, 150, 50));
        p.drawRoundedRect(QRectF(c.x() - 24, c.y() - 51, 48, 7), 3, 3);
        p.drawEllipse(c + QPointF(0, -66), 5, 5);
    }
    // Banner.
    const QPainterPath banner = poly({{4, 108}, {156, 108}, {146, 122}, {156, 136}, {4, 136}, {14, 122}});
    if (maskOnly) {
        p.fillPath(banner, ink);
        return;
    }
    p.setPen(QPen(QColor(60, 36, 10), 1.5));
    p.setBrush(QColor(178, 34, 30));
    p.drawPath(banner);
    p.setPen(QColor(248, 232, 190));
    p.setFont(serif(24));
    p.drawText(QRectF(14, 106, 132, 32), Qt::AlignCenter, QStringLiteral("BRIMHOLT"));
}

} // namespace

void makeLogos(const QDir& resources) {
    QImage logo(160, 160, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter p(&logo);
        emblem(p, false);
    }
    // The mask starts white, which is clear, and emblem paints the shown parts black. It is
    // converted to Grayscale8 before saving so it reads back as a single channel.
    QImage mask(160, 160, QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        emblem(p, true);
    }
    saveJpeg(logo, resources.filePath("Logo.jpg"));
    saveJpeg(mask.convertToFormat(QImage::Format_Grayscale8), resources.filePath("LogoMask.jpg"));

    // The maker's mark. Everything but the pure white ground keeps one colour
    // channel below 200: lighter pixels are made see-through when it is shown.
    QImage mark(169, 77, QImage::Format_RGB32);
    mark.fill(Qt::white);
    {
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        // A sword lying across, its quillons (cross-guard) to the left.
        p.setPen(QPen(QColor(30, 30, 34), 1.2));
        p.setBrush(QColor(120, 128, 140));
        p.drawPolygon(QPolygonF({{40, 57}, {156, 57}, {166, 61}, {156, 65}, {40, 65}}));
        p.setPen(QPen(QColor(70, 76, 88), 1));
        p.drawLine(QPointF(44, 61), QPointF(150, 61));
        p.setPen(QPen(QColor(40, 24, 8), 1.2));
        p.setBrush(QColor(150, 100, 30));
        p.drawRoundedRect(QRectF(30, 46, 9, 30), 3, 3);
        p.setBrush(QColor(90, 50, 20));
        p.drawRect(QRectF(10, 58, 20, 7));
        p.setBrush(QColor(150, 100, 30));
        p.drawEllipse(QPointF(7, 61.5), 5, 5);
        p.setPen(QColor(92, 58, 16));
        QFont f = serif(40);
        const QString name = QStringLiteral("QUILLON");
        while (QFontMetricsF(f).horizontalAdvance(name) > 160) f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 169, 50), Qt::AlignCenter, name);
    }
    // The mark is saved as PNG rather than JPEG, so its ground stays exactly white and passes the
    // at-least-200 test used when it is shown.
    savePng(mark, resources.filePath("Quillon.png"));
}

} // namespace Art
