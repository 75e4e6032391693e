/*
 * Turns the built scale maps into the game's files: the map pictures, the zone data, the label
 * positions and the starting pieces, plus debug pictures and a list of placement problems.
 * writeMapPictures must run first, because it fills each ScaleMap's plain image, which
 * checkTemplate and writeDebugPictures read. placeStartingUnits records each piece's drawn box in
 * pieceBoxes, which writeDebugPictures and placementProblems read afterwards. Scales are reached
 * by index, so scales[s] must be the map of scale s, with scales[3] the full size.
 */
#include "Writers.h"

#include "MapGeometry.h"
#include "core/FloodFill.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <numeric>
#include <cstdio>
#include <stdexcept>

using namespace MapGeometry;

namespace {

// Borders take their line colour whatever their label. After that come zones, lakes, ice and
// islets, and every other label gets the unclaimed-land colour.
QRgb pixelColor(const TerritoryFile& t, const ScaleMap& m, int i) {
    switch (m.border[i]) {
    case landLine: return landLineColor;
    case coastLine: return coastLineColor;
    case seaLine: return seaLineColor;
    default: break;
    }
    const uint16_t l = m.label[i];
    if (l < t.zones.size()) return zoneColor(t.zones[l]);
    if (l == lake) return lakeColor;
    if (l == iceLabel) return iceColor;
    // An islet is its zone's colour with the lowest blue bit flipped, one shade off, so the
    // exact-colour match in checkTemplate's alternate rectangles passes over it.
    if (isIslet(l)) return zoneColor(t.zones[l & ~isletFlag]) ^ 0x000001;
    return unclaimedLandColor;
}

} // namespace

// A failed open and a short write both throw.
void writeText(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

namespace {

// Up to ten significant digits with no trailing zeros, so whole pixel values print as plain
// integers and fractions such as 0.4975 keep their digits.
QString num(double v) { return QString::number(v, 'g', 10); }

// Builds the zone template the way the game does and counts every pixel that
// does not end up in its own zone.
void checkTemplate(const TerritoryFile& t, const ScaleMap& m) {
    // The fills run on a copy, so plain stays the picture that is saved.
    QImage tmpl = m.plain.copy();
    for (const ZoneSpec& z : t.zones) {
        const ZonePlace& p = m.zones[z.id];
        // A zone's template colour carries its ID in the red channel. Zones are filled in ID order
        // on the same image.
        const QRgb id = qRgb(z.id, 255, 255);
        FloodFill::fill(tmpl, p.base, tmpl.pixel(p.base), id);
        if (!p.hasAlt) continue;
        // An alternate of width 0 is a second seed, for a part of the zone that the fill from the
        // base point does not reach.
        if (p.alt.width() <= 0) {
            FloodFill::fill(tmpl, p.alt.topLeft(), tmpl.pixel(p.alt.topLeft()), id);
            continue;
        }
        // Otherwise, each pixel in the rectangle that still has the zone's exact colour is
        // recoloured. Alpha is forced because pixel() reports it as opaque on this image. Pixels
        // that are already filled or of another colour are left alone.
        const QRgb match = zoneColor(z) | 0xFF000000u;
        for (int y = p.alt.top(); y <= p.alt.bottom(); ++y)
            for (int x = p.alt.left(); x <= p.alt.right(); ++x)
                if (tmpl.pixel(x, y) == match) tmpl.setPixel(x, y, id);
    }
    int wrong = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const int i = m.index(x, y);
            const QRgb got = tmpl.pixel(x, y) & 0xFFFFFF;
            const bool zonePixel = m.border[i] == noBorder && m.label[i] < t.zones.size();
            // A non-border pixel labelled with a zone must carry that zone's ID colour. Every
            // other pixel (borders, lakes, ice, islets, unclaimed land) must keep its plain
            // colour, so a fill that leaks out of its zone is caught too.
            const QRgb want = zonePixel ? qRgb(m.label[i], 255, 255) & 0xFFFFFF : m.plain.pixel(x, y) & 0xFFFFFF;
            if (got != want) {
                // Only the first ten wrong pixels are printed, but the count covers all of them.
                if (wrong < 10)
                    std::printf("  scale %d: pixel %d,%d of %d is %06x\n", m.scale, x, y, int(m.label[i]), got);
                ++wrong;
            }
        }
    if (wrong) throw std::runtime_error(QStringLiteral("scale %1: %2 pixels of the template are wrong").arg(m.scale).arg(wrong).toStdString());
}

} // namespace

void writeMapPictures(const TerritoryFile& t, QVector<ScaleMap>& scales, const QDir& out) {
    static const char* names[3] = {"TwentyPercentMap.png", "FortyPercentMap.png", "SixtyPercentMap.png"};
    for (ScaleMap& m : scales) {
        // Written straight through the scan lines with full alpha; the template check then runs
        // before anything is saved.
        m.plain = QImage(m.width, m.height, QImage::Format_RGB32);
        for (int y = 0; y < m.height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(m.plain.scanLine(y));
            for (int x = 0; x < m.width; ++x) line[x] = 0xFF000000u | pixelColor(t, m, m.index(x, y));
        }
        checkTemplate(t, m);
        if (m.scale < 3) {
            if (!m.plain.save(out.filePath(names[m.scale]), "PNG", 0))
                throw std::runtime_error("cannot write a map picture");
        } else {
            // The full-size picture is saved in two halves, split at width / 2.
            const int half = m.width / 2;
            if (!m.plain.copy(0, 0, half, m.height).save(out.filePath("FullSizeMapWest.png"), "PNG", 0) ||
                !m.plain.copy(half, 0, half, m.height).save(out.filePath("FullSizeMapEast.png"), "PNG", 0))
                throw std::runtime_error("cannot write a map picture");
        }
    }
}

void writeMapData(const TerritoryFile& t, const QVector<ScaleMap>& scales, const Adjacency& adj, const QString& path) {
    QStringList blocks;
    for (const ZoneSpec& z : t.zones) {
        // A block's lines are the ID, the owner, the stored name, the value (land only), one
        // base~offset line per scale, the alternate lines, and the sorted neighbour IDs.
        QStringList lines = {QString::number(z.id), QString::number(z.owner), z.storedName};
        if (!z.isSea()) lines.append(QString::number(z.ipc));
        // Alternate lines run up to the last scale that has one: with an alternate only at scale
        // 2, scales 0 and 1 get their base points and scale 2 gets its rectangle.
        int lastAlt = -1;
        for (int s = 0; s < 4; ++s) {
            const ZonePlace& p = scales[s].zones[z.id];
            lines.append(QStringList{num(p.base.x()), num(p.base.y()), num(p.offset.x()), num(p.offset.y())}.join('~'));
            if (p.hasAlt) lastAlt = s;
        }
        // Rectangle lines go by position from scale 0; a scale that needs
        // none gets its base point as a second seed, which changes nothing.
        for (int s = 0; s <= lastAlt; ++s) {
            const ZonePlace& p = scales[s].zones[z.id];
            // A seed is written as x~y and a rectangle as left~top~width~height.
            if (!p.hasAlt) lines.append(num(p.base.x()) + "~" + num(p.base.y()));
            else if (p.alt.width() <= 0) lines.append(num(p.alt.left()) + "~" + num(p.alt.top()));
            else lines.append(QStringList{num(p.alt.left()), num(p.alt.top()), num(p.alt.width()), num(p.alt.height())}.join('~'));
        }
        QList<int> n = adj.neighbours[z.id].values();
        std::sort(n.begin(), n.end());
        QStringList ns;
        for (int id : n) ns.append(QString::number(id));
        // Any zone without neighbours fails the whole write.
        if (ns.isEmpty()) throw std::runtime_error(("zone without neighbours: " + z.storedName).toStdString());
        lines.append(ns.join('~'));
        // Lines end in '\r', and blocks are parted by an empty line ("\r\r").
        blocks.append(lines.join('\r'));
    }
    writeText(path, blocks.join("\r\r").toUtf8());
}

void writeLabelData(const TerritoryFile& t, const QString& path) {
    QStringList lines;
    auto add = [&](const MapLabel& label, bool centredWords) {
        // Each label gives its text, then one x~y line for each scale from 0 to 3.
        lines.append(label.text);
        for (int s = 0; s < 4; ++s) {
            const QPointF p = toScale(label.lonLat.x(), label.lonLat.y(), s);
            QFont font(mapFontFamily);
            // Ocean names are italic at the ocean sizes and canal labels upright at the canal
            // sizes, the same fonts writeDebugPictures uses.
            font.setItalic(!centredWords);
            font.setPixelSize(centredWords ? canalLabelSize[s] : oceanLabelSize[s]);
            const QFontMetrics fm(font);
            // Ocean names start left of their point so they sit centred on it;
            // canal labels are centred on x by the game itself.
            const int x = centredWords ? int(p.x()) : int(p.x() - fm.horizontalAdvance(label.text) / 2.0);
            // For an ocean name with advance 60 and ascent 14 at point (100, 50): x = 100 - 30 =
            // 70 and y = 50 + 7 = 57, so the text's middle sits on the point.
            const int y = centredWords ? int(p.y()) : int(p.y() + fm.ascent() / 2.0);
            lines.append(QString::number(x) + "~" + QString::number(y));
        }
    };
    for (const MapLabel& l : t.oceanLabels) add(l, false);
    for (const MapLabel& l : t.canalLabels) add(l, true);
    writeText(path, lines.join('\r').toUtf8());
}

namespace {

// A fraction fits when, at every scale, its pixel is a non-border pixel of the zone at least
// margin times the scale's factor from any border or edge. Scale 0 asks for only 1 pixel.
bool fitsEverywhere(const QVector<ScaleMap>& scales, int zone, QPointF fraction, double margin) {
    for (const ScaleMap& m : scales) {
        const int x = int(fraction.x() * m.width), y = int(fraction.y() * m.height);
        if (!m.interiorOf(x, y, zone)) return false;
        if (m.dist[m.index(x, y)] < (m.scale == 0 ? 1.0 : margin * scaleFactor[m.scale])) return false;
    }
    return true;
}

// The pixel's centre as a fraction: x = 99 on width 200 gives 0.4975, which falls back on the same
// pixel at full size.
QPointF fractionOf(QPoint full, const ScaleMap& m) { return {(full.x() + 0.5) / m.width, (full.y() + 0.5) / m.height}; }

// Carrier landing spots at full size, by facing: slot 0 ahead, slot 1 behind.
QPoint landingSpot(int facing, int slot) {
    // Facing 1 mirrors facing 0, so the spots ahead and behind swap sides.
    if (facing == 0) return slot == 0 ? QPoint(-18, -1) : QPoint(19, -1);
    return slot == 0 ? QPoint(18, 1) : QPoint(-19, 1);
}

} // namespace

namespace {

// The name lines among a zone's identifier boxes: after the symbol, before
// the value.
std::pair<int, int> nameLines(const ZoneSpec& z, const QVector<QRect>& boxes) {
    return {z.owner != 5 ? 1 : 0, int(boxes.size()) - (z.ipc > 0 ? 1 : 0)};
}

// A piece's rectangle on a scale, centred on its map fraction; land stacks
// get room for their count badge.
QRectF footprint(QPointF fraction, QSize size, const ScaleMap& m, double pad) {
    // Unlike drawnBox, the centre is not rounded here, and the pad grows every side.
    const QPointF c(fraction.x() * m.width, fraction.y() * m.height);
    return QRectF(c.x() - size.width() / 2.0 - pad, c.y() - size.height() / 2.0 - pad, size.width() + 2 * pad,
                  size.height() + 2 * pad);
}

// What a piece covers as the game draws it: its picture and, for a land
// stack, the count badge, which hangs outside the picture.
QRectF drawnBox(const UnitGroup& g, int facing, QPointF fraction, QSize size, const ScaleMap& m, QSize fighter) {
    // On the game's whole pixels: it centres a piece on its map fraction,
    // dropping the fractions.
    const QPointF c(fraction.x() * m.width, fraction.y() * m.height);
    // Half the size is floored, then the corner is truncated: width 25 centred at 40.7 starts at
    // 28.
    const QPointF corner(std::trunc(c.x() - std::floor(size.width() / 2.0)),
                         std::trunc(c.y() - std::floor(size.height() / 2.0)));
    const QRectF r(corner, QSizeF(size));
    // Fighters aboard a carrier stand on its deck, taller than it.
    if (g.type == 7 && !g.cargo.isEmpty())
        return r.united(QRectF(corner.x(), c.y() - fighter.height() / 2.0 - 1, size.width(), fighter.height() + 2));
    // Only infantry and tank stacks of two or more carry a badge. Ships, planes, guns and single
    // pieces are just their picture.
    if ((g.type != 0 && g.type != 1) || g.count < 2) return r;
    constexpr int badge = 13; // the game's badge diameter
    const bool left = facing == 0, narrow = size.width() == 20;
    QPointF at;
    if (g.type == 0)
        at = left ? (narrow ? QPointF(-4, 9) : QPointF(0, 15)) : (narrow ? QPointF(11, 9) : QPointF(17, 15));
    else
        at = QPointF(std::trunc(size.width() / 2.0 - (left ? 7 : 6)), narrow ? -7 : -4);
    return r.united(QRectF(corner + at, QSizeF(badge + 1, badge + 1)));
}

double overlap(const QRectF& a, const QRectF& b) {
    const QRectF c = a.intersected(b);
    // Zero for rectangles that only touch or miss each other.
    return c.isEmpty() ? 0 : c.width() * c.height();
}

} // namespace

QByteArray placeStartingUnits(const TerritoryFile& t, QVector<ScaleMap>& scales, const PieceSizes& pieceSizes) {
    // Each zone's pieces are placed one at a time, each at its best-scoring candidate against the
    // labels and the pieces placed so far. The chosen boxes go into every scale's pieceBoxes and
    // pieceZones, and the records come back as one '\r'-joined text.
    const ScaleMap& full = scales[3];
    // What a piece should leave readable at every scale: every zone's
    // symbol, name and value, and the ocean and canal labels. Small scales
    // count most: that is where the board is crowded.
    static const double scaleWeight[4] = {1.0, 1.0, 0.8, 0.8};
    // The names that must stay clear of every piece.
    QVector<QRectF> labels[4], names[4];
    for (int s = 0; s < 4; ++s) {
        // Every box grows a pixel on each side, so a piece that only touches text still counts as
        // covering it.
        for (const QRect& r : freeLabelBoxes(t, s)) labels[s].append(QRectF(r).adjusted(-1, -1, 1, 1));
        for (const ZoneSpec& z : t.zones) {
            if (z.isSea()) continue;
            const ZonePlace& p = scales[s].zones[z.id];
            const QVector<QRect> boxes = zoneIdentifierBoxes(z, s, p.base, p.offset);
            for (const QRect& r : boxes) labels[s].append(QRectF(r).adjusted(-1, -1, 1, 1));
            // Every name, at every scale, stays clear of the pieces.
            const auto [first, last] = nameLines(z, boxes);
            // A pixel's margin: the game's text and pieces land on whole pixels.
            for (int i = first; i < last; ++i) names[s].append(QRectF(boxes[i]).adjusted(-1, 0, 1, 0));
        }
    }
    // Cleared first, so a second run does not keep the pieces of the first.
    for (ScaleMap& m : scales) m.pieceBoxes.clear(), m.pieceZones.clear();
    QStringList land, ships, carriers, air, complexes;
    for (const ZoneSpec& z : t.zones) {
        if (z.units.isEmpty()) continue;
        const ZonePlace& place = full.zones[z.id];
        // Candidates: points of the zone that stay inside it at every scale.
        QVector<QPoint> candidates;
        QRect zoneBox;
        // Candidates come from a 3-pixel grid at full size, with a margin of 6, so a piece centre
        // sits well inside the zone at every scale.
        for (int y = 0; y < full.height; y += 3)
            for (int x = 0; x < full.width; x += 3)
                if (full.label[full.index(x, y)] == z.id && fitsEverywhere(scales, z.id, fractionOf({x, y}, full), 6)) {
                    candidates.append({x, y});
                    zoneBox |= QRect(x, y, 1, 1);
                }
        // A zone that has units but no fitting point stops the whole run.
        if (candidates.isEmpty()) throw std::runtime_error(("no room for pieces in " + z.storedName).toStdString());
        // Zones whose base point lies in the west half get facing 1; all others get facing 0.
        const int facing = place.base.x() < full.width / 2 ? 1 : 0;
        // Labels near the zone, per scale.
        QVector<QRectF> nearLabels[4], nearNames[4];
        QRectF reach[4];
        for (int s = 0; s < 4; ++s) {
            const double f = double(scales[s].width) / full.width;
            // The candidates' bounding box, brought to the scale and grown by 90 pixels, limits
            // which labels and pieces are weighed.
            reach[s] = QRectF(zoneBox.left() * f, zoneBox.top() * f, zoneBox.width() * f, zoneBox.height() * f)
                           .adjusted(-90, -90, 90, 90);
            for (const QRectF& r : labels[s])
                if (r.intersects(reach[s])) nearLabels[s].append(r);
            for (const QRectF& r : names[s])
                if (r.intersects(reach[s])) nearNames[s].append(r);
        }
        auto pick = [&](const UnitGroup& g) {
            const int type = g.type;
            double best = -1e18;
            QPoint chosen = candidates.first();
            // Infantry, tanks and guns get three pixels of pad; every other piece gets two.
            const double pad = type <= 1 || type == 8 ? 3 : 2;
            QVector<QRectF> nearPieces[4];
            // Gathered again at every pick, because each pick adds to pieceBoxes.
            for (int s = 0; s < 4; ++s)
                for (const QRectF& r : scales[s].pieceBoxes)
                    if (r.intersects(reach[s])) nearPieces[s].append(r);
            for (const QPoint& c : candidates) {
                // A carrier also needs both of its landing spots to fit, with a margin of 2.
                if (type == 7) {
                    bool ok = true;
                    for (int slot = 0; slot < 2 && ok; ++slot)
                        ok = fitsEverywhere(scales, z.id, fractionOf(c + landingSpot(facing, slot), full), 2);
                    if (!ok) continue;
                }
                const QPointF f = fractionOf(c, full);
                double score = 0;
                for (int s = 0; s < 4; ++s) {
                    const ScaleMap& m = scales[s];
                    const QRectF r = footprint(f, pieceSizes.of(type, s), m, pad);
                    const double area = r.width() * r.height();
                    double covered = 0, crowded = 0;
                    for (const QRectF& l : nearLabels[s]) covered += overlap(r, l);
                    // A name under a piece is lost: that outweighs the rest.
                    const QRectF drawn = drawnBox(g, facing, f, pieceSizes.of(type, s), m, pieceSizes.of(2, s));
                    for (const QRectF& l : nearNames[s])
                        if (drawn.intersects(l)) score -= 100;
                    for (const QRectF& p : nearPieces[s]) crowded += overlap(r, p);
                    // Parts of the piece over another zone: a ship over land,
                    // an army over its neighbour.
                    int outside = 0;
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) {
                            // Nine samples at 10, 50 and 90 % across and down the footprint; a
                            // sample off the picture counts as outside.
                            const int x = int(r.left() + r.width() * (0.1 + 0.4 * i));
                            const int y = int(r.top() + r.height() * (0.1 + 0.4 * j));
                            outside += m.inside(x, y) && m.label[m.index(x, y)] == z.id ? 0 : 1;
                        }
                    // A piece buried once is buried: past that, only how
                    // much of it shows at the other scales matters.
                    score -= scaleWeight[s] * (4.0 * std::min(1.0, covered / area) + 2.0 * std::min(1.0, crowded / area) +
                                               1.5 * outside / 9.0);
                }
                // Then room around it, as a tie-breaker.
                score += 0.002 * std::min<double>(full.dist[full.index(c.x(), c.y())], 40);
                // Room adds at most 0.08, so it only decides between near-equal spots. On equal
                // scores the earlier candidate is kept.
                if (score > best) best = score, chosen = c;
            }
            const QPointF f = fractionOf(chosen, full);
            for (int s = 0; s < 4; ++s) {
                // The chosen spot's drawn box is recorded at every scale, for later picks and for
                // the checks.
                scales[s].pieceBoxes.append(drawnBox(g, facing, f, pieceSizes.of(type, s), scales[s], pieceSizes.of(2, s)));
                scales[s].pieceZones.append(z.id);
            }
            return chosen;
        };
        auto head = [&](int type, int owner, int zone, QPoint p) {
            // Record fields: type~owner~zone~x~y~facing~0~False, with x and y as fractions of the
            // map.
            const QPointF f = fractionOf(p, full);
            return QStringList{QString::number(type), QString::number(owner), QString::number(zone), num(f.x()),
                               num(f.y()), QString::number(facing), "0", "False"}
                .join('~');
        };
        // The biggest pieces choose first, while the zone still has room
        // for them; the records keep their order, so unit numbers stay.
        QVector<int> order(z.units.size());
        std::iota(order.begin(), order.end(), 0);
        auto area = [&](int i) {
            // Sizes are compared at scale 1. Equal sizes keep file order because the sort is
            // stable.
            const QSize s = pieceSizes.of(z.units[i].type, 1);
            return s.width() * s.height();
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area(a) > area(b); });
        QVector<QPoint> spot(z.units.size());
        for (int i : order) spot[i] = pick(z.units[i]);
        for (int i = 0; i < z.units.size(); ++i) {
            const UnitGroup& g = z.units[i];
            const QPoint p = spot[i];
            // A complex is written with owner -1 and only its position.
            if (g.type == 9) {
                const QPointF f = fractionOf(p, full);
                complexes.append("9~-1~" + QString::number(z.id) + "~" + num(f.x()) + "~" + num(f.y()));
                continue;
            }
            switch (g.type) {
            case 0:
            case 1: land.append(head(g.type, g.owner, z.id, p) + "~~" + QString::number(g.count)); break;
            case 8: land.append(head(8, g.owner, z.id, p)); break;
            case 2: air.append(head(2, g.owner, z.id, p)); break;
            case 3: air.append(head(3, g.owner, z.id, p) + "~~False"); break;
            case 4: ships.append(head(4, g.owner, z.id, p)); break;
            case 6: ships.append(head(6, g.owner, z.id, p) + "~~False"); break;
            case 5: {
                // A tank or gun boards only an empty transport, so it takes
                // slot 0; two infantry travel as one stack of two.
                QVector<int> cargo = g.cargo;
                // Sorted in descending order, so a gun (8) or a tank (1) comes before infantry
                // (0).
                std::sort(cargo.begin(), cargo.end(), [](int a, int b) { return a > b; });
                const int infantry = int(std::count(cargo.begin(), cargo.end(), 0));
                // Capacity is 0 when empty, 1 for a lone infantry, and 2 otherwise.
                const int capacity = cargo.isEmpty() ? 0 : (cargo.size() == 1 && cargo[0] == 0) ? 1 : 2;
                QStringList group = {head(5, g.owner, z.id, p) + "~~" + QString::number(capacity) + "~False~False"};
                if (infantry == 2) {
                    // Cargo records carry zone -1 and end in '*'.
                    group.append(head(0, g.owner, -1, p) + "~~2~*");
                } else {
                    for (int c : cargo) group.append(head(c, g.owner, -1, p) + (c == 8 ? "~~*" : "~~1~*"));
                }
                ships.append(group.join('\r'));
                break;
            }
            case 7: {
                QStringList group = {head(7, g.owner, z.id, p)};
                // At most two fighters are written, each at its landing spot, with its slot number
                // appended.
                for (int slot = 0; slot < g.cargo.size() && slot < 2; ++slot)
                    group.append(head(2, g.owner, z.id, p + landingSpot(facing, slot)) + "~~" + QString::number(slot));
                carriers.append(group.join('\r'));
                break;
            }
            default: throw std::runtime_error("unknown unit type");
            }
        }
    }
    // Records are grouped by kind, each group in zone order, and a transport or carrier stays
    // together with its cargo.
    return (land + ships + carriers + air + complexes).join('\r').toUtf8();
}

void writeDebugPictures(const TerritoryFile& t, const QVector<ScaleMap>& scales, const QString& folder) {
    QDir().mkpath(folder);
    for (const ScaleMap& m : scales) {
        // Draws over a copy of plain, which writeMapPictures must already have filled.
        QImage img = m.plain.copy();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (const ZoneSpec& z : t.zones) {
            const ZonePlace& place = m.zones[z.id];
            if (z.isSea()) {
                p.setPen(Qt::white);
                QFont f(mapFontFamily);
                f.setPixelSize(m.scale == 0 ? 7 : 11);
                p.setFont(f);
                // A sea zone gets only its ID, drawn at its base point.
                p.drawText(place.base, QString::number(z.id));
                continue;
            }
            const QVector<QRect> boxes = zoneIdentifierBoxes(z, m.scale, place.base, place.offset);
            int k = 0;
            if (z.owner != 5) {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(QColor(255, 255, 255, 160));
                p.drawEllipse(boxes[k++]);
            }
            QFont f(mapFontFamily);
            f.setPixelSize(m.scale == 0 ? (z.isCapital() ? 11 : 7) : (z.isCapital() ? 16 : 12));
            p.setFont(f);
            QString name = z.storedName;
            // The capital and island marks come off; a '+' joins words that share one line.
            name.remove(QRegularExpression("^\\*|\\*$"));
            for (QString line : name.split(' ')) {
                line.replace('+', ' ');
                // One name word per box; any words beyond the boxes are skipped.
                if (k < boxes.size()) p.drawText(boxes[k].bottomLeft() - QPoint(0, 2), line);
                ++k;
            }
            if (z.ipc > 0 && k < boxes.size()) {
                p.setBrush(Qt::black);
                p.drawEllipse(boxes[k]);
            }
        }
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 0, 255, 110));
        for (const QRectF& r : m.pieceBoxes) p.drawRect(r);
        // The free labels, as the map view draws them from the label data.
        for (const MapLabel& l : t.oceanLabels) {
            QFont f(mapFontFamily);
            f.setItalic(true);
            f.setPixelSize(oceanLabelSize[m.scale]);
            p.setFont(f);
            p.setPen(Qt::white);
            const QPointF at = toScale(l.lonLat.x(), l.lonLat.y(), m.scale);
            const QFontMetrics fm(f);
            p.drawText(QPointF(int(at.x() - fm.horizontalAdvance(l.text) / 2.0), int(at.y() + fm.ascent() / 2.0)), l.text);
        }
        for (const MapLabel& l : t.canalLabels) {
            QFont f(mapFontFamily);
            f.setPixelSize(canalLabelSize[m.scale]);
            p.setFont(f);
            p.setPen(Qt::black);
            const QPointF at = toScale(l.lonLat.x(), l.lonLat.y(), m.scale);
            const QFontMetrics fm(f);
            const QStringList words = l.text.split(' ');
            // At most two words, each centred, the second one label size below the first.
            for (int i = 0; i < 2 && i < words.size(); ++i)
                p.drawText(QPointF(int(at.x()) - fm.horizontalAdvance(words[i]) / 2.0, int(at.y()) + i * canalLabelSize[m.scale]), words[i]);
        }
        p.end();
        img.save(folder + QStringLiteral("/scale%1.png").arg(m.scale));
    }
}

namespace {

} // namespace

QVector<PlacementProblem> placementProblems(const TerritoryFile& t, const QVector<ScaleMap>& scales) {
    // Collects, for each scale, names under pieces, names over another zone's boxes and names
    // outside their zone.
    QVector<PlacementProblem> problems;
    for (const ScaleMap& m : scales) {
        struct Shown {
            int zone;
            QVector<QRect> boxes;
            int firstName, lastName; // indexes of the name lines in boxes
            bool held;
        };
        QVector<Shown> shown;
        for (const ZoneSpec& z : t.zones) {
            if (z.isSea()) continue;
            const ZonePlace& p = m.zones[z.id];
            // Every land zone's boxes are gathered first, so each name line can be tested against
            // all the others.
            Shown s{z.id, zoneIdentifierBoxes(z, m.scale, p.base, p.offset), 0, 0, false};
            std::tie(s.firstName, s.lastName) = nameLines(z, s.boxes);
            s.held = heldToRules(z, m, s.boxes);
            shown.append(s);
        }
        // Appended to each message: the scale as a whole percent.
        const QString at = QStringLiteral(" at %1 %").arg(int(scaleFactor[m.scale] * 100));
        for (const Shown& a : shown) {
            const QString name = t.zones[a.zone].storedName;
            for (int i = a.firstName; i < a.lastName; ++i) {
                const QRect line = a.boxes[i];
                // No name, at any scale, lies under a piece.
                for (int k = 0; k < m.pieceBoxes.size(); ++k)
                    if (QRectF(line).adjusted(-1, 0, 1, 0).intersects(m.pieceBoxes[k])) {
                        problems.append({m.scale, a.zone, true, name + "'s name is under a piece of " + t.zones[m.pieceZones[k]].storedName + at});
                        break;
                    }
                // Zones not held to the rules at this scale skip the covering and standing tests.
                if (!a.held) continue;
                for (const Shown& b : shown) {
                    if (b.zone == a.zone) continue;
                    for (const QRect& o : b.boxes)
                        if (line.intersects(o)) {
                            problems.append({m.scale, a.zone, false, name + "'s name covers what " + t.zones[b.zone].storedName + " shows" + at});
                            break;
                        }
                }
                // In its own zone, or over water nearer to it than to any
                // other land.
                if (!nameMayStand(m, a.zone, line.center()))
                    problems.append({m.scale, a.zone, false, name + "'s name stands outside its zone" + at});
            }
        }
    }
    return problems;
}
