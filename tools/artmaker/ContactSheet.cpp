// Contact sheets: the written pictures read back and shown as the game shows
// them (through their masks, over map colours, with cargo, planes aboard and
// count badges in their places), for a person to look at.
#include "ContactSheet.h"

#include "ArtMaker.h"
#include "world/PowerInfo.h"

#include <QPainter>
#include <stdexcept>

namespace Art {

namespace {

// Resolves the name against the folder and throws std::runtime_error naming the file when Qt
// returns a null image, whether the file is missing or unreadable. Every sheet below loads its
// pictures through here, so the first unreadable picture stops the whole run instead of leaving a
// blank on a sheet.
QImage load(const QDir& dir, const QString& name) {
    QImage img(dir.filePath(name));
    if (img.isNull()) throw std::runtime_error("cannot read back " + name.toStdString());
    return img;
}

// Black in the mask shows the picture.
QImage masked(const QImage& picture, const QImage& mask) {
    // The picture is converted to ARGB32 so each pixel can hold an alpha value, and the mask is
    // converted to Grayscale8 so that red() of a mask pixel is its grey level. The loop runs over
    // the picture's size and reads the mask at the same coordinates, so the mask is expected to be
    // at least that large.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            // Alpha is 255 minus the mask's grey level. A black mask pixel (0) gives a fully
            // opaque pixel and white (255) gives a fully clear one. JPEG greys in between give
            // partial see-through, for example 40 gives alpha 215.
            out.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 255 - m.pixelColor(x, y).red()));
        }
    return out;
}

// Builds the folder as "Unit Icons/<type>/<size>/". For example type 3, power 2, facing 1, size 0
// reads "Unit Icons/3/0/21.jpg" with mask "Unit Icons/3/0/Masks/1.jpg". The mask depends only on
// type, size and facing, so every power's picture at a given facing shares one mask.
QImage unitIcon(const QDir& res, int type, int power, int facing, int size) {
    const QString folder = QStringLiteral("Unit Icons/%1/%2/").arg(type).arg(size);
    // For type 8 at facings 0 and 1, power 0's picture is used whatever power is asked for. Only
    // facings 2 and 3 of that type are looked up per power.
    const int p = type == 8 && facing < 2 ? 0 : power;
    return masked(load(res, folder + QStringLiteral("%1%2.jpg").arg(p).arg(facing)),
                  load(res, folder + QStringLiteral("Masks/%1.jpg").arg(facing)));
}

QImage discSymbol(const QImage& square, int d) {
    // Scaling happens only when the width differs from d, so the source is taken to be square.
    // Smooth scaling is used because the symbols are shrunk from 84 pixels down to as little as
    // 15.
    QImage scaled = square.width() == d ? square : square.scaled(d, d, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(d, d, QImage::Format_ARGB32_Premultiplied);
    // The premultiplied image starts fully transparent, so the four corners outside the clipping
    // ellipse stay see-through when the disc is drawn over a territory colour.
    out.fill(Qt::transparent);
    QPainter p(&out);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, d, d));
    p.setClipPath(clip);
    p.drawImage(0, 0, scaled);
    return out;
}

// Draws a 13-pixel circle whose top-left is at the given point, with a black outline and the given
// fill. The count is centred in it in a 9-point sans font. Two-digit counts get the same 13-pixel
// box.
void badge(QPainter& p, QPointF at, QColor color, int count) {
    p.setBrush(color);
    p.setPen(Qt::black);
    p.drawEllipse(QRectF(at, QSizeF(13, 13)));
    p.setFont(sans(9));
    p.drawText(QRectF(at, QSizeF(13, 13)), Qt::AlignCenter, QString::number(count));
}

// Where a transport's cargo icon goes (top-left), as the transport computes it.
QPoint cargoSpot(QRect r, int facing, int slot, bool large, bool tank) {
    // f is the distance along the transport's length: slot 0 starts 7 pixels in (13 when large),
    // and each further slot is 12 pixels further. e is the sideways offset, 4 or 6. Facings 0 and
    // 1 lay the slots out horizontally and facings 2 and 3 vertically. Facings 1 and 3 run the
    // other way and step back another 10 pixels.
    const double f = (large ? 13 : 7) + slot * 12, e = large ? 6 : 4;
    const double W = r.width(), H = r.height();
    double dx = 0, dy = 0;
    switch (facing) {
    // With tank set, the sideways offset is int(e/2), so it becomes 2 (small) or 3 (large) instead
    // of 4 or 6.
    case 0: dx = f - W / 2; dy = tank ? int(e / 2) : e; break;
    case 1: dx = W / 2 - f - 10; dy = tank ? int(e / 2) : e; break;
    case 2: dx = e; dy = f - H / 2; break;
    default: dx = e; dy = H / 2 - f - 10; break;
    }
    // Offsets are measured from the rectangle's integer centre and truncated toward zero. For
    // example r = (100, 50, 36, 20), facing 0, slot 0, small and not a tank gives f = 7, dx = 7 −
    // 18 = −11 and dy = 4. The returned top-left is then (100 + 18 − 11, 50 + 10 + 4) = (107, 64).
    return QPoint(r.left() + r.width() / 2 + int(dx), r.top() + r.height() / 2 + int(dy));
}

// Returns a centre point for drawCentred, not a top-left. Slot 0 sits b pixels to one side of the
// middle and slot 1 sits c pixels to the other side, with a 1-pixel nudge across the axis. For a
// small carrier at facing 0 this gives mid + (−13, −1) and mid + (11, −1).
QPoint landingSpot(QRect r, int facing, int slot, bool large) {
    const int b = large ? 18 : 13, c = large ? 19 : 11;
    const QPoint mid(r.left() + r.width() / 2, r.top() + r.height() / 2);
    static const int sx[4][2] = {{-1, 1}, {1, -1}, {0, 0}, {0, 0}};
    switch (facing) {
    case 0: return mid + QPoint(slot ? c : -b, -1);
    case 1: return mid + QPoint(slot ? -c : b, 1);
    case 2: return mid + QPoint(1, slot ? c : -b);
    default: return mid + QPoint(-1, slot ? -c : b);
    }
    Q_UNUSED(sx);
}

void drawCentred(QPainter& p, const QImage& img, QPoint mid) {
    // Halves use integer division, so an odd width or height puts the extra pixel to the right of
    // or below the given middle.
    p.drawImage(mid - QPoint(img.width() / 2, img.height() / 2), img);
}

QImage unitsSheet(const QDir& res, int power) {
    // One power: each cell one type on the power's own territory colour (the
    // sea's for ships), the small facings then the large facings.
    const int cellW = 300, rowH = 90;
    // Nine types fill two columns of five rows. type / 5 picks the column and type % 5 picks the
    // row, so types 0–4 are on the left and types 5–8 on the right, leaving the last right-hand
    // cell empty.
    QImage sheet(cellW * 2 + 20, rowH * 5 + 20, QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 40));
    QPainter p(&sheet);
    for (int type = 0; type < 9; ++type) {
        const QRect cell(10 + (type / 5) * cellW, 10 + (type % 5) * rowH, cellW - 4, rowH - 4);
        const bool ship = type >= 4 && type <= 7;
        // Ships (types 4–7) are shown on entry 6 of the power table, which piecesSheet also uses
        // as its sea background. Other types are shown on the power's own entry.
        p.fillRect(cell, QColor(powerInfoTable[ship ? 6 : power].mapColor));
        int x = cell.left() + 4;
        // Eight icons per cell: four small facings and then four large ones. x advances by each
        // icon's own width plus 4, so the spacing follows the picture sizes.
        for (int size = 0; size < 2; ++size)
            for (int facing = 0; facing < 4; ++facing) {
                const QImage icon = unitIcon(res, type, power, facing, size);
                p.drawImage(x, cell.top() + 4, icon);
                x += icon.width() + 4;
            }
    }
    return sheet;
}

QImage piecesSheet(const QDir& res) {
    // Pieces as the map draws them: stacks with badges, loaded transports,
    // carriers with fighters aboard, at both sizes, over land and sea.
    QImage sheet(1000, 620, QImage::Format_RGB32);
    // The whole sheet starts in table entry 6's colour, the same one unitsSheet uses for ships, so
    // everything outside the land blocks reads as sea.
    sheet.fill(QColor(powerInfoTable[6].mapColor));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int power = 0; power < 5; ++power) {
        const QRect land(10 + power * 196, 10, 190, 150);
        // Each power's block uses the next power's territory colour; (power + 1) % 5 wraps power 4
        // back to power 0.
        p.fillRect(land, QColor(powerInfoTable[(power + 1) % 5].mapColor));
        for (int size = 0; size < 2; ++size)
            for (int type = 0; type < 2; ++type)
                for (int facing = 0; facing < 2; ++facing) {
                    // Types 0 and 1 at facings 0 and 1, at both sizes, give eight stacked pieces
                    // per power. Large pieces go in a second row 70 pixels lower.
                    const QImage icon = unitIcon(res, type, power, facing, size);
                    const QRect r(land.left() + 14 + facing * (size ? 60 : 40) + type * (size ? 100 : 80) / 1,
                                  land.top() + 16 + size * 70 + 0, icon.width(), icon.height());
                    p.drawImage(r.topLeft(), icon);
                    // The unmasked picture is loaded a second time only to read its top-left
                    // pixel, which becomes the badge colour.
                    const QImage pic = load(res, QStringLiteral("Unit Icons/%1/%2/%3%4.jpg").arg(type).arg(size).arg(power).arg(facing));
                    const QColor color = pic.pixelColor(0, 0);
                    // A width of 20 selects the narrow set of badge offsets. Type 0 badges sit
                    // beside the icon, on the side given by its facing, while type 1 badges sit
                    // above its middle.
                    const bool narrow = r.width() == 20;
                    QPoint at;
                    if (type == 0)
                        at = facing == 0 ? (narrow ? QPoint(-4, 9) : QPoint(0, 15)) : (narrow ? QPoint(11, 9) : QPoint(17, 15));
                    else
                        at = QPoint(r.width() / 2 - (facing == 0 ? 7 : 6), narrow ? -7 : -4);
                    badge(p, r.topLeft() + at, color, 3);
                }
        // Complex and anti-aircraft gun.
        p.drawImage(land.left() + 120, land.top() + 100, masked(load(res, "ComplexIcon.jpg"), load(res, "ComplexMask.jpg")));
        p.drawImage(land.left() + 165, land.top() + 16, masked(load(res, "SmallComplexIcon.jpg"), load(res, "SmallComplexMask.jpg")));
        // Type 8 is drawn at facing 1 and the large size. Per unitIcon, that facing always shows
        // power 0's picture.
        p.drawImage(land.left() + 100, land.top() + 110, unitIcon(res, 8, power, 1, 1));
    }
    // Transports with cargo and carriers with fighters.
    for (int power = 0; power < 5; ++power)
        for (int size = 0; size < 2; ++size)
            for (int facing = 0; facing < 4; ++facing) {
                const bool large = size == 1;
                // The five powers sit 196 pixels apart, facings step 36 pixels (48 when large),
                // and small transports are in the row at y 180 with large ones at y 370.
                const QPoint base(20 + power * 196 + facing * (large ? 48 : 36) - (facing == 3 && large ? 0 : 0),
                                  180 + size * 190);
                const QImage t = unitIcon(res, 5, power, facing, size);
                const QRect tr(base, t.size());
                p.drawImage(tr.topLeft(), t);
                const int iconSize = large ? 12 : 9;
                // Cargo has only facings 0 and 1, so facings 2 and 3 reuse facing 1.
                const int cargoFacing = facing < 2 ? facing : 1;
                for (int slot = 0; slot < 2; ++slot) {
                    // The two cargo slots hold large type 0 icons of this power and the next one,
                    // shrunk to 9- or 12-pixel squares. This shows how two different owners look
                    // side by side.
                    const QImage cargo = unitIcon(res, 0, (power + slot) % 5, cargoFacing, 1)
                                             .scaled(iconSize, iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    p.drawImage(cargoSpot(tr, facing, slot, large, false), cargo);
                }
                const QImage c = unitIcon(res, 7, power, facing, size);
                // The type 7 ship is placed 45 or 60 pixels below the transport; facings 2 and 3
                // are moved 10 pixels right. Facing 1 is moved down a further 25 or 40 pixels and
                // back one facing step to the left.
                const QRect cr(base + QPoint(facing < 2 ? 0 : 10, large ? 60 : 45) + QPoint(0, facing == 1 ? (large ? 40 : 25) : 0) - QPoint(facing == 1 ? (large ? 48 : 36) : 0, 0), c.size());
                p.drawImage(cr.topLeft(), c);
                const QImage f = unitIcon(res, 2, power, facing, size);
                // The same type 2 icon is centred on both landing spots, so each carrier shows two
                // aboard.
                for (int slot = 0; slot < 2; ++slot) drawCentred(p, f, landingSpot(cr, facing, slot, large));
            }
    return sheet;
}

QImage miscSheet(const QDir& res) {
    QImage sheet(1100, 760, QImage::Format_RGB32);
    sheet.fill(QColor(190, 140, 75));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    // File names are in power order: index 0 to 4 matches the power loop and the table in
    // makeNationalSymbols.
    const char* symbols[5] = {"USSRIcon.jpg", "GermanyIcon.jpg", "UKIcon.jpg", "JapanIcon.jpg", "USAIcon.jpg"};
    for (int power = 0; power < 5; ++power) {
        const QImage s = load(res, symbols[power]);
        const QRect land(10 + power * 150, 10, 144, 130);
        p.fillRect(land, QColor(powerInfoTable[power].mapColor));
        // The full 84-pixel disc is drawn at the top of the block, and the four smaller sizes run
        // in a row 92 pixels down. x advances by each diameter plus 4.
        p.drawImage(land.left() + 4, land.top() + 4, discSymbol(s, 84));
        int x = land.left() + 4;
        for (int d : {56, 35, 21, 15}) {
            // At 15 pixels, power 1 uses the separately drawn SmallGermanyIcon.jpg rather than
            // shrinking the 84-pixel cross. Every other size and power is scaled from the large
            // symbol.
            const QImage img = power == 1 && d == 15 ? discSymbol(load(res, "SmallGermanyIcon.jpg"), 15) : discSymbol(s, d);
            p.drawImage(x, land.top() + 92, img);
            x += d + 4;
        }
    }
    // Dice: four rows of 24.
    for (int n = 0; n < 96; ++n) p.drawImage(10 + (n % 24) * 44, 150 + (n / 24) * 44, load(res, QStringLiteral("Dice/%1.jpg").arg(n)));
    // Value badges as the battle board paints them.
    for (int side = 0; side < 2; ++side)
        for (int v = 1; v <= 5; ++v) {
            // Values 1 to 5 for each side: side 0 on red and side 1 on dark blue, with rounded
            // corners of 4 pixels.
            const QRect r(10 + (v - 1) * 40, 340 + side * 40, 34, 34);
            p.setPen(Qt::NoPen);
            p.setBrush(side ? QColor(0, 50, 120) : QColor(200, 0, 0));
            p.drawRoundedRect(r, 4, 4);
            // A plain white square is masked by the column label, so the glyph shows in white
            // wherever the label picture is black and the badge colour shows through elsewhere.
            QImage glyph(34, 34, QImage::Format_ARGB32);
            glyph.fill(Qt::white);
            glyph = masked(glyph, load(res, QStringLiteral("Column Labels/%1/%2.jpg").arg(side).arg(v)));
            p.drawImage(r.topLeft(), glyph);
        }
    // Side bars and the casualty label.
    p.drawImage(230, 340, load(res, "AttLabel.jpg"));
    p.drawImage(270, 340, load(res, "DefLabel.jpg"));
    p.drawImage(310, 340, load(res, "CasuLabel.jpg"));
    // Logo over the start window's face, the maker's mark over the about box's.
    p.fillRect(QRect(350, 340, 180, 180), QColor(210, 160, 95));
    p.drawImage(360, 350, masked(load(res, "Logo.jpg"), load(res, "LogoMask.jpg")));
    // Pixels whose three channels are all at least 200 are set to 0, which in ARGB32 is fully
    // transparent. This matches the rule stated where makeLogos draws the mark.
    QImage mark = load(res, "Quillon.png").convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x) {
            const QRgb c = mark.pixel(x, y);
            if (qRed(c) >= 200 && qGreen(c) >= 200 && qBlue(c) >= 200) mark.setPixel(x, y, 0);
        }
    // The mark is shown twice, over the dark olive and over the tan ground, so its see-through
    // edges can be checked against both.
    p.fillRect(QRect(540, 340, 190, 90), QColor(72, 76, 50));
    p.drawImage(550, 346, mark);
    p.fillRect(QRect(540, 430, 190, 90), QColor(190, 140, 75));
    p.drawImage(550, 436, mark);
    p.drawImage(740, 340, load(res, "Newspaper.jpg"));
    p.drawImage(740, 480, load(res, "Blitz.jpg"));
    p.drawImage(10, 440, load(res, "AboutMap.jpg"));
    return sheet;
}

QImage postersSheet(const QDir& res) {
    // Nine poster files laid out in a 3-by-3 grid of 260-by-210 cells. The names and their order
    // match the first nine entries that makePosters writes.
    const char* names[] = {"Vorlund Triumphant.jpg", "Axis Might.jpg", "CasperinSurrenders.jpg",
                           "UnconditionalSurrender.jpg", "VictoryNaziSurrender.jpg", "Flags.jpg",
                           "VictoryFireworks.jpg", "Iwo Jima.jpg", "Japanese Accept Terms.jpg"};
    QImage sheet(3 * 260 + 10, 3 * 210 + 10, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    QPainter p(&sheet);
    for (int i = 0; i < 9; ++i) p.drawImage(10 + (i % 3) * 260, 10 + (i / 3) * 210, load(res, names[i]));
    return sheet;
}

// The battle board as it opens: the face, the side bars, the casualty label,
// the value badges, and a battle's pieces in their bands and strip.
QImage battleSheet(const QDir& res) {
    // The board is drawn at 470 by 470 and doubled only at the end.
    const int W = 470, H = 470;
    QImage board(W, H, QImage::Format_RGB32);
    QPainter p(&board);
    // L and R mark a 40-pixel band across the middle. Dark olive fills everything left of L and
    // tan fills from L rightwards.
    const int half = W / 2, L = half - 20, R = half + 20;
    p.fillRect(0, 0, L, H, QColor(72, 76, 50));
    p.fillRect(L, 0, half + 20, H, QColor(190, 140, 75));
    p.setPen(Qt::NoPen);
    // Every 45 pixels a dark slanted stripe with a 5-pixel red lower edge crosses the middle band,
    // rising 40 pixels from left to right. The loop runs 60 pixels past the bottom so that stripes
    // starting below the board still cover its lower corner.
    for (int o = 0; o <= H + 60; o += 45) {
        p.setBrush(QColor(72, 76, 50));
        p.drawPolygon(QPolygon({QPoint(L, o), QPoint(L, o - 20), QPoint(R, o - 60), QPoint(R, o - 40)}));
        p.setBrush(QColor(200, 0, 0));
        p.drawPolygon(QPolygon({QPoint(L, o + 5), QPoint(L, o), QPoint(R, o - 40), QPoint(R, o - 35)}));
    }
    // Fifteen nested one-pixel rectangles form a shaded frame. k = 0 is outermost, with n = 15
    // giving the darkest colour (5, 10, 0); k = 14 gives n = 1 and the lightest colour (103, 52,
    // 0).
    for (int k = 0; k < 15; ++k) {
        const int n = 15 - k;
        p.setPen(QColor(110 - 7 * n, 55 - 3 * n, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(k, k, W - 1 - 2 * k, H - 1 - 2 * k);
    }
    p.setPen(Qt::black);
    p.drawRect(15, 15, W - 31, H - 31);
    p.drawLine(70, 15, 70, H - 16);
    p.drawLine(W - 71, 15, W - 71, H - 16);
    // The two side bars are centred on x 70 and x 399 (W − 71). Each is a black column 30 pixels
    // wide with a 2-pixel red rim, running from y 99 to 371, with pointed caps top and bottom.
    for (int side = 0; side < 2; ++side) {
        const int a = side ? W - 71 : 70;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(a - 17, 99, 34, 272);
        p.setBrush(Qt::black);
        p.drawRect(a - 15, 99, 30, 272);
        p.drawPolygon(QPolygon({QPoint(a + 17, 371), QPoint(a, 382), QPoint(a - 17, 371)}));
        p.drawPolygon(QPolygon({QPoint(a, 88), QPoint(a + 17, 99), QPoint(a - 17, 99)}));
        p.drawImage(a - 15, 100, load(res, side ? "DefLabel.jpg" : "AttLabel.jpg"));
    }
    p.drawImage(434, 135, load(res, "CasuLabel.jpg"));
    // Value bands: four of 109 pixels in the combatant canvas at (71, 16).
    p.translate(71, 16);
    const int h = 109;
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 4; ++k)
        for (int side = 0; side < 2; ++side) {
            // Band k is centred at k·109 + 54.5, and the 34-pixel badge is centred on that line.
            // For k = 0 the top is int(54.5 − 17) = 37; for k = 3 it is int(381.5 − 17) = 364.
            const QRect r(side ? 194 : 100, int(k * h + h / 2.0 - 17), 34, 34);
            p.setPen(Qt::NoPen);
            p.setBrush(side ? QColor(0, 50, 120) : QColor(200, 0, 0));
            p.drawRoundedRect(r, 4, 4);
            QImage glyph(34, 34, QImage::Format_ARGB32);
            glyph.fill(Qt::white);
            p.drawImage(r.topLeft(), masked(glyph, load(res, QStringLiteral("Column Labels/%1/%2.jpg").arg(side).arg(k + 1))));
        }
    // Attackers (Germany) facing east or up, defenders (Britain) west or down.
    const struct { int type, band, side; } units[] = {{0, 0, 0}, {0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 3, 0}, {6, 3, 0},
                                                       {0, 1, 1}, {1, 1, 1}, {2, 3, 1}, {7, 2, 1}, {4, 1, 1}, {8, 0, 1}};
    // used[band][side] holds how much width that band has already used on that side. Attackers
    // pack leftwards from x 97 and defenders rightwards from x 231, each icon followed by 1 pixel
    // of space.
    int used[4][2] = {};
    for (const auto& u : units) {
        const bool ship = u.type >= 4 && u.type <= 7;
        // Defenders face 3 if a ship and 0 otherwise; attackers face 2 if a ship and 1 otherwise.
        // Defenders are drawn in power 2's pictures and attackers in power 1's.
        const int facing = u.side ? (ship ? 3 : 0) : (ship ? 2 : 1);
        const QImage icon = unitIcon(res, u.type, u.side ? 2 : 1, facing, 1);
        const int x = u.side ? 231 + used[u.band][1] : 97 - icon.width() - used[u.band][0];
        used[u.band][u.side] += icon.width() + 1;
        // Icons are centred vertically in their band, with bands stepped 110 pixels apart (h + 1).
        p.drawImage(x, u.band * (h + 1) + (h - icon.height()) / 2, icon);
    }
    p.resetTransform();
    // Two attacking transports side by side in the strip at (16, 16).
    for (int i = 0; i < 2; ++i) {
        const QImage t = unitIcon(res, 5, 1, 2, 1);
        // The two transports are drawn at facing 2, touching each other, and centred vertically in
        // a strip 438 pixels tall.
        p.drawImage(16 + i * t.width(), 16 + (438 - t.height()) / 2, t);
    }
    p.end();
    // Nearest-neighbour doubling keeps every pixel a hard-edged 2-by-2 block for inspection.
    return board.scaled(W * 2, H * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void save(const QImage& img, const QString& path, int zoom) {
    // Any zoom above 1 scales with nearest-neighbour, so pixels stay square. A zoom of 1 or less
    // writes the image unchanged.
    const QImage out = zoom > 1 ? img.scaled(img.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation) : img;
    if (!out.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

// Removes a trailing ".png" so it is not doubled. For example "out.png" writes out-units0.png to
// out-units4.png, then out-pieces.png, out-misc.png, out-posters.png and out-battle.png.
void writeContactSheets(const QDir& resources, const QString& file) {
    QString stem = file;
    if (stem.endsWith(".png")) stem.chop(4);
    // The unit and piece sheets are saved at twice their size. The battle sheet is saved at 1
    // because battleSheet has already doubled it.
    for (int power = 0; power < 5; ++power) save(unitsSheet(resources, power), stem + QStringLiteral("-units%1.png").arg(power), 2);
    save(piecesSheet(resources), stem + "-pieces.png", 2);
    save(miscSheet(resources), stem + "-misc.png", 1);
    save(postersSheet(resources), stem + "-posters.png", 1);
    save(battleSheet(resources), stem + "-battle.png", 1);
}

} // namespace Art
