/*
 * Turns the territory description into label rasters, where each pixel holds a zone index or a
 * special code. Country outlines and zone regions are painted into a full-size geographic raster.
 * Each map scale resamples that raster, stamps islands, marks borders and gives away fragments
 * until every zone's flat areas settle. A settled scale then gets a distance-to-border field and a
 * nearest-zone map for water, and the symbol, name and value of each zone are placed by scoring
 * candidate layouts. buildScale consumes the result of buildGeoRaster, and findNeighbours and
 * placeNamesClearOfPieces read a built ScaleMap. Labels below the zone count index t.zones
 * directly, so each zone must sit at the index equal to its id.
 */
#include "Raster.h"

#include "MapGeometry.h"
#include "world/PowerInfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

using namespace MapGeometry;

namespace {

// Packs a 16-bit label into the low bits of an opaque colour, so a pixel painted with it gives the
// label back from its low 16 bits; painting is never antialiased, so no blended values appear.
QColor codeColor(uint16_t code) { return QColor::fromRgb(0xFF000000u | code); }

QPainterPath countryPath(const QVector<Ring>& rings) {
    QPainterPath path;
    // Odd-even filling lets inner rings cut holes out of outer ones.
    path.setFillRule(Qt::OddEvenFill);
    for (const Ring& ring : rings) {
        // Rings that cross 180 degrees are made continuous first; the
        // Antarctic, south of the map, is left out.
        QPolygonF lonLat;
        // lo and hi are the longitude extent of the unwrapped ring, and north is its northernmost
        // latitude.
        double lo = 1e9, hi = -1e9, north = -90;
        for (const QPointF& p : ring) {
            QPointF q = p;
            // Each point after the first is shifted by whole turns until it lies within 180
            // degrees of the one before it. For example, 179 followed by -179 becomes 179 followed
            // by 181.
            if (!lonLat.isEmpty()) {
                while (q.x() - lonLat.last().x() > 180) q.rx() -= 360;
                while (q.x() - lonLat.last().x() < -180) q.rx() += 360;
            }
            lonLat << q;
            lo = std::min(lo, q.x()), hi = std::max(hi, q.x()), north = std::max(north, q.y());
        }
        // A ring lying wholly south of the map's edge, less a two-degree margin, is dropped, and
        // so is one whose unwrapped span is still more than 300 degrees wide.
        if (north < southLatitude - 2 || hi - lo > 300) continue;
        // Drawn wherever it meets the map's span of longitudes, once or at
        // both edges when it straddles the wrap line.
        for (double shift : {-720.0, -360.0, 0.0, 360.0, 720.0}) {
            // The shifts reach two turns either way, so a ring given in any of those longitude
            // ranges still lands on the map.
            if (hi + shift < westLongitude || lo + shift > westLongitude + 360) continue;
            QPolygonF poly;
            for (const QPointF& p : lonLat) poly << project(p.x() + shift, p.y());
            path.addPolygon(poly);
            path.closeSubpath();
        }
    }
    return path;
}

// The map's meridians and parallels bend, so a region's edges are followed
// a degree at a time rather than drawn straight between its corners.
QPolygonF densified(const QVector<QPointF>& lonLat) {
    // Each edge gets ceil of its larger coordinate change in steps, so the pieces are at most one
    // degree long in either axis. The end point is not emitted because it starts the next edge.
    // For example, (0,0) to (2.5,1) takes 3 steps, at fractions 0, 1/3 and 2/3. A zero-length edge
    // still emits its start once.
    QPolygonF out;
    for (int i = 0; i < lonLat.size(); ++i) {
        const QPointF a = lonLat[i], b = lonLat[(i + 1) % lonLat.size()];
        const int steps = std::max(1, int(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))));
        for (int k = 0; k < steps; ++k) out << a + (b - a) * (double(k) / steps);
    }
    return out;
}

// Unlike countryPath, a region is always added at three fixed shifts, with no check against the
// map's span.
QPainterPath regionPath(const GeoRegion& r) {
    QPainterPath path;
    const QPolygonF edge = densified(r.polygon);
    for (double shift : {-360.0, 0.0, 360.0}) {
        QPolygonF poly;
        for (const QPointF& p : edge) poly << project(p.x() + shift, p.y());
        path.addPolygon(poly);
        path.closeSubpath();
    }
    return path;
}

// The mask is 0 outside every region and 255 inside any of them; callers test it only for nonzero.
QImage regionMask(const QVector<GeoRegion>& regions, int w, int h) {
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const GeoRegion& r : regions) p.fillPath(regionPath(r), Qt::white);
    return mask;
}

// Multi-source breadth-first growth: pixels for which `canEnter` holds take
// the label of the nearest pixel for which `isSource` holds.
template <class Source, class Enter>
void grow(QVector<uint16_t>& label, int w, int h, Source isSource, Enter canEnter) {
    // Works in four-neighbour steps with no wrap at the side edges. Ties go to whichever source
    // reaches the pixel first in queue order. Labels being spread must fail canEnter, or pixels
    // would be entered again without end.
    std::deque<int> queue;
    for (int i = 0; i < w * h; ++i)
        if (isSource(label[i])) queue.push_back(i);
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        const int x = i % w, y = i / w;
        // A neighbour index of -1 marks a step off the raster's edge.
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
        for (int n : next) {
            if (n < 0 || !canEnter(label[n])) continue;
            label[n] = label[i];
            queue.push_back(n);
        }
    }
}

} // namespace

// Zones are coloured by their owner, so zones of one owner share a colour.
QRgb zoneColor(const ZoneSpec& z) { return powerInfoTable[z.owner].mapColor; }

// The label raster is built from two painted images and three masks. Each pixel then gets a label
// by a fixed priority, and seas and land zones are grown into the pixels left without one.
GeoRaster buildGeoRaster(const TerritoryFile& t, const QHash<QString, QVector<Ring>>& countries) {
    GeoRaster g;
    g.width = fullWidth;
    g.height = fullHeight();
    QHash<QString, QPainterPath> paths;
    for (auto it = countries.begin(); it != countries.end(); ++it) paths[it.key()] = countryPath(it.value());

    QImage land(g.width, g.height, QImage::Format_RGB32);
    // Pixels no country covers keep noLabel, which later decides whether sea, lake or ice may
    // claim them.
    land.fill(codeColor(noLabel));
    {
        QPainter p(&land);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (const QPainterPath& path : paths) p.fillPath(path, codeColor(unclaimedLand));
        // Later takes override earlier ones where both claim a pixel.
        for (const ZoneSpec& z : t.zones) {
            for (const Take& take : z.takes) {
                // Each take's clip is set between save and restore so that it does not carry over
                // to the next take; a region marked any means no clip.
                p.save();
                if (!take.region.any) p.setClipPath(regionPath(take.region));
                for (const QString& name : take.countries) {
                    // The name "*" paints the zone over every country, within the take's region.
                    if (name == "*") {
                        for (const QPainterPath& path : paths) p.fillPath(path, codeColor(z.id));
                        continue;
                    }
                    // An unknown country name aborts the build with the zone's name in the
                    // message.
                    if (!paths.contains(name))
                        throw std::runtime_error(("zone " + z.storedName + ": no country " + name).toStdString());
                    p.fillPath(paths[name], codeColor(z.id));
                }
                p.restore();
            }
        }
    }
    // Sea zones are painted into a separate image, which supplies labels only where no land and no
    // lake or ice was found.
    QImage seas(g.width, g.height, QImage::Format_RGB32);
    seas.fill(codeColor(noLabel));
    {
        QPainter p(&seas);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (const ZoneSpec& z : t.zones)
            for (const GeoRegion& r : z.areas) p.fillPath(regionPath(r), codeColor(z.id));
    }
    const QImage iceMask = regionMask(t.ice, g.width, g.height);
    const QImage lakeMask = regionMask(t.lakes, g.width, g.height);
    const QImage inlandMask = regionMask(t.inland, g.width, g.height);

    g.label.resize(g.width * g.height);
    for (int y = 0; y < g.height; ++y) {
        const QRgb* l = reinterpret_cast<const QRgb*>(land.constScanLine(y));
        const QRgb* s = reinterpret_cast<const QRgb*>(seas.constScanLine(y));
        const uchar* ice = iceMask.constScanLine(y);
        const uchar* lk = lakeMask.constScanLine(y);
        const uchar* inl = inlandMask.constScanLine(y);
        for (int x = 0; x < g.width; ++x) {
            // The priority is inland, which always becomes lake; then ice over unclaimed or
            // uncovered pixels; then lake over uncovered pixels; then any sea zone painted there.
            // Pixels with neither stay noLabel.
            uint16_t code = l[x] & 0xFFFF;
            if (inl[x]) code = lake;
            else if ((code == noLabel || code == unclaimedLand) && ice[x]) code = iceLabel;
            else if (code == noLabel && lk[x]) code = lake;
            else if (code == noLabel) code = s[x] & 0xFFFF;
            g.label[y * g.width + x] = code;
        }
    }
    // Labels below the zone count are zone indices; every special code falls outside that range,
    // so neither predicate matches one.
    auto isSea = [&](uint16_t c) { return c < t.zones.size() && t.zones[c].isSea(); };
    auto isLand = [&](uint16_t c) { return c < t.zones.size() && !t.zones[c].isSea(); };
    // Sea zones spread through all water still unlabelled, so open ocean between painted sea areas
    // goes to the nearest sea.
    grow(g.label, g.width, g.height, isSea, [](uint16_t c) { return c == noLabel; });
    for (uint16_t& c : g.label)
        if (c == noLabel) c = lake; // water no sea reaches
    // Land zones then spread over country land that no take claimed, so each land pixel of a
    // country goes to the nearest zone.
    grow(g.label, g.width, g.height, isLand, [](uint16_t c) { return c == unclaimedLand; });
    return g;
}

namespace {

// Lake pixels and pixels of sea zones count as water.
bool isWater(const TerritoryFile& t, uint16_t c) {
    return c == lake || (c < t.zones.size() && t.zones[c].isSea());
}

// Pixels next to a pixel of another label are borders. Small scales mark
// one side of each boundary (one-pixel lines), large scales both sides; either
// way two areas of different labels never touch along an edge, which is what
// stops a four-way fill.
void markBorders(const TerritoryFile& t, ScaleMap& m) {
    // The seam is the row shift that the wrap line adds, so the pixel right of the last column is
    // the first column, seam rows lower. Scales 2 and above mark both sides.
    const int w = m.width, h = m.height, seam = seamOffset[m.scale];
    const bool thick = m.scale >= 2;
    m.border.fill(noBorder, w * h);
    // Kinds are ranked so the strongest boundary next to a pixel wins. Coasts and lake edges rank
    // 3, land-to-land borders 2, and sea-to-sea borders 1.
    auto kind = [&](uint16_t a, uint16_t b) -> int {
        const bool wa = isWater(t, a), wb = isWater(t, b);
        if (wa != wb) return 3;          // coast, drawn over everything
        if (!wa) return 2;               // between land areas
        if (a == lake || b == lake) return 3;
        return 1;                        // between sea zones
    };
    // This maps a rank to the border value stored; rank 0, with no differing neighbour, stays
    // noBorder.
    static const uint8_t kindToBorder[4] = {noBorder, seaLine, landLine, coastLine};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t l = m.label[m.index(x, y)];
            // At thin scales only the right and lower neighbours are looked at. For a boundary
            // between x=5 and x=6, only x=5 is marked at scale 0, while at scale 2 both are.
            int best = 0;
            auto look = [&](int nx, int ny) {
                // Stepping past either side edge wraps to the other side and moves by the seam,
                // matching the sheared layout from buildScale; rows off the top or bottom are
                // ignored.
                if (nx >= w) nx = 0, ny += seam;
                if (nx < 0) nx = w - 1, ny -= seam;
                if (ny < 0 || ny >= h) return;
                const uint16_t o = m.label[m.index(nx, ny)];
                if (o != l) best = std::max(best, kind(l, o));
            };
            look(x + 1, y);
            look(x, y + 1);
            if (thick) {
                look(x - 1, y);
                look(x, y - 1);
            }
            m.border[m.index(x, y)] = kindToBorder[best];
        }
    }
}

// This is a two-pass chamfer distance, with weight 1 for straight steps and about the square root
// of two for diagonal ones. The distance is measured to the nearest border pixel or pixel labelled
// above 255. Pixels on the map's outer edge start at 1, as though a border lay just outside.
void distanceTransform(ScaleMap& m) {
    const int w = m.width, h = m.height;
    const float inf = 1e9f;
    m.dist.fill(inf, w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = m.index(x, y);
            if (m.border[i] != noBorder || m.label[i] > 255) m.dist[i] = 0;
            else if (x == 0 || y == 0 || x == w - 1 || y == h - 1) m.dist[i] = 1;
        }
    const float d1 = 1.0f, d2 = 1.4142f;
    // The forward pass takes distances from the left and upper neighbours. The backward pass,
    // below, takes them from the right and lower ones. A pixel two straight steps from a border
    // ends at 2, and one diagonal step gives 1.4142.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& d = m.dist[m.index(x, y)];
            if (x > 0) d = std::min(d, m.dist[m.index(x - 1, y)] + d1);
            if (y > 0) {
                d = std::min(d, m.dist[m.index(x, y - 1)] + d1);
                if (x > 0) d = std::min(d, m.dist[m.index(x - 1, y - 1)] + d2);
                if (x + 1 < w) d = std::min(d, m.dist[m.index(x + 1, y - 1)] + d2);
            }
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& d = m.dist[m.index(x, y)];
            if (x + 1 < w) d = std::min(d, m.dist[m.index(x + 1, y)] + d1);
            if (y + 1 < h) {
                d = std::min(d, m.dist[m.index(x, y + 1)] + d1);
                if (x + 1 < w) d = std::min(d, m.dist[m.index(x + 1, y + 1)] + d2);
                if (x > 0) d = std::min(d, m.dist[m.index(x - 1, y + 1)] + d2);
            }
        }
}

// zone is the label the pixels share, pixels holds their raster indices, and box is their
// inclusive bounding rectangle.
struct Component {
    int zone = -1;
    QVector<int> pixels;
    QRect box;
};

// The flat areas of each zone, as a four-way fill sees them (no wrap).
QVector<QVector<Component>> components(const TerritoryFile& t, const ScaleMap& m) {
    // Border pixels and non-zone labels never start or join a component. Neighbours are followed
    // only where interiorOf accepts them for the zone, so components stop at borders and at the
    // map's side edges.
    QVector<QVector<Component>> out(t.zones.size());
    QVector<uint8_t> seen(m.width * m.height, 0);
    QVector<int> stack;
    for (int i = 0; i < m.width * m.height; ++i) {
        if (seen[i] || m.border[i] != noBorder || m.label[i] >= t.zones.size()) continue;
        Component c;
        c.zone = m.label[i];
        stack = {i};
        seen[i] = 1;
        int x0 = m.width, y0 = m.height, x1 = -1, y1 = -1;
        while (!stack.isEmpty()) {
            const int p = stack.takeLast();
            c.pixels.append(p);
            const int x = p % m.width, y = p / m.width;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto& n : next) {
                if (!m.interiorOf(n[0], n[1], c.zone)) continue;
                const int j = m.index(n[0], n[1]);
                if (seen[j]) continue;
                seen[j] = 1;
                stack.append(j);
            }
        }
        // QRect built from two corner points is inclusive, so a one-pixel component gets a 1 by 1
        // box.
        c.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
        out[c.zone].append(c);
    }
    // Each zone's list is sorted largest first, so first() is its main area and later entries are
    // the fragments to be judged.
    for (auto& list : out)
        std::sort(list.begin(), list.end(), [](const Component& a, const Component& b) {
            return a.pixels.size() > b.pixels.size();
        });
    return out;
}

// Gives a fragment of a zone away: land becomes land of no zone, water joins
// the area it lies in.
void erase(const TerritoryFile& t, ScaleMap& m, const Component& c) {
    // Component pixels never include border pixels, so the eight-neighbour sweep adds the zone's
    // border pixels that ring the fragment.
    const uint16_t zone = c.zone;
    QSet<int> pixels(c.pixels.begin(), c.pixels.end());
    // Its own border ring goes with it.
    for (int p : c.pixels) {
        const int x = p % m.width, y = p / m.width;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (m.inside(x + dx, y + dy) && m.label[m.index(x + dx, y + dy)] == zone)
                    pixels.insert(m.index(x + dx, y + dy));
    }
    // A land fragment stays in sight as an islet in its owner's colour
    // shade; only the zone's own area takes part in recolouring.
    uint16_t replacement = isletOf(zone);
    // A sea fragment takes the label most common among the differing four-neighbours of its
    // pixels. With no differing neighbour at all it becomes lake.
    if (t.zones[zone].isSea()) {
        QHash<uint16_t, int> votes;
        for (int p : pixels) {
            const int x = p % m.width, y = p / m.width;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto& n : next)
                if (m.inside(n[0], n[1]) && m.label[m.index(n[0], n[1])] != zone) ++votes[m.label[m.index(n[0], n[1])]];
        }
        int best = -1;
        // Ties go to the lower label, so that every run draws the same map.
        for (auto it = votes.begin(); it != votes.end(); ++it)
            if (it.value() > best || (it.value() == best && it.key() < replacement))
                best = it.value(), replacement = it.key();
        // best stays negative only when there were no votes; otherwise the first entry always
        // beats -1 and replaces the islet label.
        if (best < 0) replacement = lake;
    }
    // A land fragment becomes isletOf(zone), which buildScale maps back to the zone when it builds
    // nearLand.
    for (int p : pixels) m.label[p] = replacement;
}

// Pieces of a zone so small that they are all border have no area a fill
// could reach; they are given away like other fragments.
bool eraseSpecks(const TerritoryFile& t, ScaleMap& m) {
    // Pieces here are four-connected runs of one zone label, with border pixels included, unlike
    // components().
    QVector<uint8_t> seen(m.width * m.height, 0);
    bool erased = false;
    for (int i = 0; i < m.width * m.height; ++i) {
        const uint16_t zone = m.label[i];
        if (seen[i] || zone >= t.zones.size()) continue;
        Component piece;
        piece.zone = zone;
        QVector<int> stack = {i};
        seen[i] = 1;
        bool hasInterior = false;
        while (!stack.isEmpty()) {
            const int p = stack.takeLast();
            piece.pixels.append(p);
            hasInterior = hasInterior || m.border[p] == noBorder;
            const int x = p % m.width, y = p / m.width;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto& n : next) {
                if (!m.inside(n[0], n[1])) continue;
                const int j = m.index(n[0], n[1]);
                if (!seen[j] && m.label[j] == zone) seen[j] = 1, stack.append(j);
            }
        }
        // A piece with no noBorder pixel is erased. The return value tells buildScale that labels
        // changed and borders must be marked again.
        if (!hasInterior) {
            erase(t, m, piece);
            erased = true;
        }
    }
    return erased;
}

// Only non-border pixels of zones with a higher index than zone are checked, and one of the same
// colour inside r makes the rectangle unsafe. r is indexed without a bounds check, so it must lie
// on the map.
bool rectIsSafe(const TerritoryFile& t, const ScaleMap& m, const QRect& r, int zone) {
    const QRgb own = zoneColor(t.zones[zone]);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int i = m.index(x, y);
            const uint16_t l = m.label[i];
            if (m.border[i] != noBorder || l >= t.zones.size() || l <= zone) continue;
            if (zoneColor(t.zones[l]) == own) return false; // a later zone of the same colour would be taken
        }
    return true;
}

void stampIslands(const TerritoryFile& t, ScaleMap& m) {
    // At scale 0 the radius is 3.6, so a disc about seven pixels across is stamped; larger scales
    // use larger discs.
    static const double radius[4] = {3.6, 5.5, 7.5, 10.5};
    const double r = radius[m.scale];
    for (const ZoneSpec& z : t.zones) {
        // Only land zones that are islands or carry dots are stamped; dots give the centres
        // directly.
        if (z.isSea() || (!z.isIsland() && z.dots.isEmpty())) continue;
        QVector<QPointF> centres;
        for (const QPointF& d : z.dots) centres.append(toScale(d.x(), d.y(), m.scale));
        // Without dots, the centre is the mean position of the largest four-connected run of the
        // zone's label. The 0.5 moves it to pixel centres.
        if (centres.isEmpty()) {
            // The middle of its largest piece.
            QVector<uint8_t> seen(m.width * m.height, 0);
            QVector<int> best;
            for (int i = 0; i < m.width * m.height; ++i) {
                if (seen[i] || m.label[i] != z.id) continue;
                QVector<int> piece, stack = {i};
                seen[i] = 1;
                while (!stack.isEmpty()) {
                    const int p = stack.takeLast();
                    piece.append(p);
                    const int x = p % m.width, y = p / m.width;
                    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                    for (auto& n : next) {
                        if (!m.inside(n[0], n[1])) continue;
                        const int j = m.index(n[0], n[1]);
                        if (!seen[j] && m.label[j] == z.id) seen[j] = 1, stack.append(j);
                    }
                }
                if (piece.size() > best.size()) best = piece;
            }
            // An island with neither dots nor any pixel of its own stops the build.
            if (best.isEmpty())
                throw std::runtime_error(("island " + z.storedName + " needs a dot: it has no land").toStdString());
            double sx = 0, sy = 0;
            for (int p : best) sx += p % m.width, sy += p / m.width;
            centres.append({sx / best.size() + 0.5, sy / best.size() + 0.5});
        }
        for (const QPointF& c : centres) {
            for (int y = int(c.y() - r - 1); y <= int(c.y() + r + 1); ++y)
                for (int x = int(c.x() - r - 1); x <= int(c.x() + r + 1); ++x) {
                    // A pixel joins the disc when its centre lies within r of the centre.
                    if (!m.inside(x, y) || std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) > r) continue;
                    uint16_t& l = m.label[m.index(x, y)];
                    // Only water and unclaimed land are overwritten, so an island never takes
                    // another zone's land.
                    if (isWater(t, l) || l == unclaimedLand) l = z.id;
                }
        }
    }
}

} // namespace

// Only non-capital zones at scale 0 can be let off. Such a zone is held only when it has at least
// three times the area its identifier boxes cover; with boxes totalling 200 pixels, it needs 600
// pixels of its own label.
bool heldToRules(const ZoneSpec& z, const ScaleMap& m, const QVector<QRect>& boxes) {
    if (m.scale > 0 || z.isCapital()) return true;
    qint64 shown = 0, area = 0;
    for (const QRect& r : boxes) shown += qint64(r.width()) * r.height();
    for (int i = 0; i < m.width * m.height; ++i) area += m.label[i] == z.id ? 1 : 0;
    return area >= 3 * shown;
}

namespace {

// Capitals get larger symbols at every scale, and scales 1 and 2 share diameters.
int symbolDiameter(int scale, bool capital) {
    static const int capitalD[4] = {35, 56, 56, 84};
    static const int otherD[4] = {15, 21, 21, 21};
    return capital ? capitalD[scale] : otherD[scale];
}

// The boxes that a zone's symbol, name and I.P.C. circle cover, drawn from
// base point s with the name anchor at s + offset.
QVector<QRect> identifierBoxes(const ZoneSpec& z, int scale, QPoint s, QPoint offset) {
    // Box 0 is the symbol, unless the owner is 5. Then comes one box per word of the name, and
    // last an I.P.C. circle when ipc is positive.
    const bool capital = z.isCapital();
    const int d = symbolDiameter(scale, capital);
    // size is the font's pixel size for the name lines.
    const int size = scale == 0 ? (capital ? 11 : 7) : (capital ? 16 : 12);
    QFont font(mapFontFamily);
    font.setPixelSize(size);
    const QFontMetrics fm(font);
    QVector<QRect> boxes;
    if (z.owner != 5) boxes.append(QRect(s.x() - d / 2, s.y() - d / 2, d, d));
    const QPoint a = s + offset;
    // At scale 0, for a non-capital with a symbol, d is 15 and y starts at 5. The first line then
    // goes to y=15 with its box from 8 down, just below the symbol's lowest row at 7.
    int y = z.owner == 5 ? a.y() + 8 : a.y() + (d + 1) / 2 - 3;
    QString name = z.storedName;
    // A leading or trailing asterisk is dropped from the name; a '+' inside a word becomes a
    // space, keeping those words on one line.
    if (name.startsWith('*')) name.remove(0, 1);
    if (name.endsWith('*')) name.chop(1);
    for (QString line : name.split(' ')) {
        line.replace('+', ' ');
        if (line == "AFGHANISTAN" && scale <= 1) line = "AFGHAN";
        if (line == "SWITZERLAND" && scale <= 2) line = "SWITZ";
        const int w = fm.horizontalAdvance(line);
        y = size + y + 3;
        boxes.append(QRect(a.x() - w / 2, y - size, w, size + 2));
    }
    if (z.ipc > 0) {
        const int dc = scale == 0 ? 12 : 15;
        boxes.append(QRect(a.x() - dc / 2, y + 3, dc, dc));
    }
    return boxes;
}

// What stands on the map already, by what it is: a name may cover nothing
// but an ocean's name, and a symbol or value no name.
struct Placed {
    // freeLabel is an ocean or canal name, name is a line of a zone's name, mark is a symbol or
    // value circle, and piece is a starting piece's box.
    enum Kind { freeLabel, name, mark, piece } kind;
    QRect r;
};

void addIdentifiers(QVector<Placed>& placed, const ZoneSpec& z, int scale, const ZonePlace& p) {
    const QVector<QRect> boxes = identifierBoxes(z, scale, p.base, p.offset);
    // The box indices from first up to last are name lines, and the symbol and value circle are
    // marks.
    const int first = z.owner != 5 ? 1 : 0, last = int(boxes.size()) - (z.ipc > 0 ? 1 : 0);
    for (int i = 0; i < boxes.size(); ++i) placed.append({i >= first && i < last ? Placed::name : Placed::mark, boxes[i]});
}

QVector<Placed> freeLabelsPlaced(const TerritoryFile& t, int scale) {
    QVector<Placed> placed;
    for (const QRect& r : freeLabelBoxes(t, scale)) placed.append({Placed::freeLabel, r});
    return placed;
}

void placeZone(const TerritoryFile& t, ScaleMap& m, const Component& main, const PieceSizes& pieces, int id,
               const QVector<Placed>& placed, bool farther = false);

void placeIdentifiers(const TerritoryFile& t, ScaleMap& m, const QVector<QVector<Component>>& comps,
                      const PieceSizes& pieces) {
    // Sea zones get no name layout here, only a base point at the pixel of their largest area
    // farthest from any border, the first one on ties. comps must have an entry for every zone,
    // which buildScale ensures.
    m.zones.resize(t.zones.size());
    for (const ZoneSpec& z : t.zones) {
        if (!z.isSea()) continue;
        const Component& main = comps[z.id].first();
        int best = main.pixels.first();
        for (int p : main.pixels)
            if (m.dist[p] > m.dist[best]) best = p;
        m.zones[z.id].base = QPoint(best % m.width, best / m.width);
    }
    // Small zones choose first: they have the fewest places; larger ones
    // then keep their names clear of what is already placed.
    QVector<int> order;
    // Land zones are ordered by the size of their main area, smallest first. Each one's boxes join
    // placed right after it is placed, so later zones avoid them.
    for (const ZoneSpec& z : t.zones)
        if (!z.isSea()) order.append(z.id);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return comps[a].first().pixels.size() < comps[b].first().pixels.size();
    });
    // The free labels are there first.
    QVector<Placed> placed = freeLabelsPlaced(t, m.scale);
    for (int id : order) {
        placeZone(t, m, comps[id].first(), pieces, id, placed);
        addIdentifiers(placed, t.zones[id], m.scale, m.zones[id]);
    }
}

// Chooses where a land zone's symbol, name and value stand, clear of what is
// already placed.
void placeZone(const TerritoryFile& t, ScaleMap& m, const Component& main, const PieceSizes& pieces, int id,
               const QVector<Placed>& placed, bool farther) {
    {
        const ZoneSpec& z = t.zones[id];
        ZonePlace& place = m.zones[id];
        // Integral image of the zone's flat area around it.
        const int margin = 160;
        // The tables cover the main area's box grown by 160 pixels and cut to the map; parts of a
        // box beyond that count as neither own land nor water.
        const QRect area = main.box.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, m.width, m.height));
        // Each table has an extra zero row and column, so entry (y, x) holds the count over all
        // rows above y and columns left of x.
        const int aw = area.width() + 1, ah = area.height() + 1;
        // And of the water around it: a name that cannot fit its zone reads
        // better over open sea than over a neighbour's name and pieces.
        QVector<int> sum(aw * ah, 0), wet(aw * ah, 0);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const int in = m.interiorOf(area.left() + x, area.top() + y, z.id) ? 1 : 0;
                const int water = isWater(t, m.label[m.index(area.left() + x, area.top() + y)]) ? 1 : 0;
                sum[(y + 1) * aw + x + 1] = in + sum[y * aw + x + 1] + sum[(y + 1) * aw + x] - sum[y * aw + x];
                wet[(y + 1) * aw + x + 1] = water + wet[y * aw + x + 1] + wet[(y + 1) * aw + x] - wet[y * aw + x];
            }
        // countIn clips r to the area and takes four table corners. For a 2 by 2 box at the area's
        // corner, that is the entry at (2,2) minus those at (0,2) and (2,0) plus the one at (0,0).
        auto countIn = [&](const QVector<int>& table, QRect r) {
            r = r.intersected(area);
            if (r.isEmpty()) return 0;
            const int x0 = r.left() - area.left(), y0 = r.top() - area.top();
            const int x1 = x0 + r.width(), y1 = y0 + r.height();
            return table[y1 * aw + x1] - table[y0 * aw + x1] - table[y1 * aw + x0] + table[y0 * aw + x0];
        };
        // Only placed boxes that reach the area are checked against candidates.
        QVector<Placed> nearby;
        for (const Placed& o : placed)
            if (o.r.intersects(area)) nearby.append(o);
        // At the smallest scale only some zones must keep their names clear.
        const bool held = heldToRules(z, m, identifierBoxes(z, m.scale, {0, 0}, {0, 0}));
        // Candidate layouts: the name below the symbol, beside it or above it.
        const QVector<QRect> stacked = identifierBoxes(z, m.scale, {0, 0}, {0, 0});
        int textTop = 1 << 30, textBottom = -(1 << 30), textWidth = 0;
        // Text extents cover every box after the symbol, the value circle included; mid is their
        // vertical centre relative to the base point.
        for (int i = z.owner != 5 ? 1 : 0; i < stacked.size(); ++i) {
            textTop = std::min(textTop, stacked[i].top());
            textBottom = std::max(textBottom, stacked[i].bottom());
            textWidth = std::max(textWidth, stacked[i].width());
        }
        const int d = symbolDiameter(m.scale, z.isCapital());
        const int mid = (textTop + textBottom) / 2;
        QVector<QPoint> offsets = {{0, 0}};
        // Layouts with a symbol are name below, name right with its text centred on the symbol's
        // row, name left, and name above ending two pixels over the symbol. Without a symbol they
        // are centred on the base point or standing above it.
        if (z.owner != 5) {
            const int side = d / 2 + textWidth / 2 + 3;
            offsets.append({side, -mid});
            offsets.append({-side, -mid});
            offsets.append({0, -d / 2 - 2 - textBottom});
        } else {
            offsets.append({0, -mid});
            offsets.append({0, -textBottom});
        }
        // Moving again, clear of pieces, the name may also stand further off.
        if (farther) {
            // Each base offset is also pushed out by 8 to 32 pixels. Side layouts move sideways,
            // the others up when above and down otherwise.
            const int n = offsets.size();
            for (int gap : {8, 16, 24, 32})
                for (int k = 0; k < n; ++k) {
                    const QPoint o = offsets[k];
                    const QPoint dir(o.x() > 0 ? 1 : o.x() < 0 ? -1 : 0, o.x() != 0 ? 0 : o.y() < 0 ? -1 : 1);
                    offsets.append(o + dir * gap);
                }
            // And round about, the whole name centred on a point of a ring.
            for (int r = d / 2 + 8; r <= d / 2 + 64; r += 8)
                for (int a = 0; a < 360; a += 20) {
                    const double rad = a * M_PI / 180;
                    offsets.append(QPoint(int(r * std::cos(rad)), int(r * std::sin(rad)) - mid));
                }
        }
        QVector<QVector<QRect>> layouts;
        for (const QPoint& o : offsets) layouts.append(identifierBoxes(z, m.scale, {0, 0}, o));
        // At scale 2 and above, only base pixels whose coordinates are multiples of the scale are
        // tried. If none lies in the main area, the zone's earlier place is kept.
        const int step = m.scale == 0 ? 1 : m.scale;
        const double waterCredit = 0.4, neighbourCost = 0.3;
        // A zone crowded with starting pieces wants its name and symbol to
        // cover as little of it as they can: the pieces must stand inside.
        const double zoneArea = main.pixels.size();
        // With roomFor at 300 and a main area of 1000 pixels, the pressure is 0.3, and own pixels
        // covered cost 0.6 times 0.3 per area fraction.
        const double pressure = std::min(1.0, pieces.roomFor(z, m.scale) / zoneArea);
        double bestScore = -1e9;
        for (int p : main.pixels) {
            const int x = p % m.width, y = p / m.width;
            if (x % step || y % step) continue;
            for (int k = 0; k < layouts.size(); ++k) {
                // in sums weighted own land, credited water and charged neighbour land. own counts
                // own land alone, and all is the weighted box area. astray counts name lines whose
                // centre is not near the zone, covers counts forbidden overlaps, and underPiece
                // counts name lines under pieces.
                double in = 0, all = 0, clash = 0, own = 0;
                int astray = 0, covers = 0, underPiece = 0;
                for (int b = 0; b < layouts[k].size(); ++b) {
                    const QRect r = layouts[k][b].translated(x, y);
                    // nameLine is true for the name boxes only, leaving out the symbol and value
                    // circle.
                    const bool nameLine = b >= (z.owner != 5 ? 1 : 0) && b < layouts[k].size() - (z.ipc > 0 ? 1 : 0);
                    if (nameLine && !nameMayStand(m, z.id, r.center())) ++astray;
                    // The symbol counts double: it names the owner.
                    const double weight = (b == 0 && z.owner != 5) ? 2.0 : 1.0;
                    // Over a neighbour's land it hides the neighbour.
                    const int ownHere = countIn(sum, r), wetHere = countIn(wet, r);
                    // Pixels that are neither own land nor water, including those outside the
                    // table's area, count as a neighbour's.
                    const int elsewhere = r.width() * r.height() - ownHere - wetHere;
                    in += weight * (ownHere + waterCredit * wetHere - neighbourCost * elsewhere);
                    own += ownHere;
                    all += weight * r.width() * r.height();
                    // Pieces add nothing to clash; only name lines pay for them, through
                    // underPiece. A name line counts a cover over anything but a free label, and a
                    // symbol or value counts one only over a name.
                    for (const Placed& o : nearby) {
                        const QRect c = r.intersected(o.r);
                        if (c.isEmpty()) continue;
                        if (o.kind != Placed::piece) clash += weight * c.width() * c.height();
                        if (nameLine && o.kind == Placed::piece) ++underPiece;
                        else if (nameLine ? o.kind != Placed::freeLabel : o.kind == Placed::name) ++covers;
                    }
                }
                // Inside the zone and clear of other names; then the stacked
                // layout, then room around the base point.
                // A name over another's or away from its zone is not read:
                // those count far above the rest.
                const double rule = held ? 20.0 : 2.0;
                // A name under a piece is lost at every scale.
                const double score = (in - 1.5 * clash) / all - rule * (covers + astray) - 20.0 * underPiece +
                                     (k == 0 ? 0.03 : 0) +
                                     0.002 * std::min(m.dist[p], 15.0f) - 0.6 * pressure * own / zoneArea;
                // Only a strictly higher score replaces the best, so the earliest pixel and layout
                // win ties.
                if (score > bestScore) {
                    bestScore = score;
                    place.base = {x, y};
                    place.offset = offsets[k];
                }
            }
        }
    }
}

} // namespace

// Each scale pixel samples the geographic raster at its own centre. Rows are shifted by a seam
// that falls linearly from its full value at the left edge to zero at the right, and coordinates
// are clamped onto the raster.
ScaleMap buildScale(const TerritoryFile& t, const GeoRaster& geo, const PieceSizes& pieces, int scale) {
    ScaleMap m;
    m.scale = scale;
    m.width = width(scale);
    m.height = height(scale);
    const double f = scaleFactor[scale];
    const int seam = seamOffset[scale];
    m.label.resize(m.width * m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            // With a seam of 10 on a 1000-pixel-wide scale, column 499 reads rows about 5 lower in
            // the geographic raster.
            const double g = y - seam * (1.0 - (x + 0.5) / m.width);
            const int gx = std::clamp(int((x + 0.5) / f), 0, geo.width - 1);
            const int gy = std::clamp(int(std::floor((g + 0.5) / f)), 0, geo.height - 1);
            m.label[m.index(x, y)] = geo.label[gy * geo.width + gx];
        }
    stampIslands(t, m);

    // tiny holds per-scale sizes below which an extra piece of a zone is erased outright.
    static const int tiny[4] = {4, 8, 14, 24};
    QVector<QVector<Component>> comps;
    // Each erase changes labels and so borders and components. Any change restarts the round, and
    // the loop stops after 40 rounds.
    for (int round = 0;; ++round) {
        if (round == 40) throw std::runtime_error("split zones did not settle");
        markBorders(t, m);
        comps = components(t, m);
        bool changed = eraseSpecks(t, m);
        if (changed) continue;
        for (const ZoneSpec& z : t.zones) {
            // A zone left with no flat area at this scale stops the build.
            if (comps[z.id].isEmpty())
                throw std::runtime_error(QStringLiteral("zone %1 %2 has no area at scale %3")
                                             .arg(z.id).arg(z.storedName).arg(scale).toStdString());
            for (int k = 1; k < comps[z.id].size(); ++k)
                if (comps[z.id][k].pixels.size() < tiny[scale]) erase(t, m, comps[z.id][k]), changed = true;
        }
        if (changed) continue;
        // More than one extra piece needs a rectangle that takes nothing of
        // a later zone of the same colour; pieces it cannot reach are given up.
        for (const ZoneSpec& z : t.zones) {
            // Pieces after the main one are dropped smallest first, since lists are sorted largest
            // first. This goes on until the union of the rest is safe or only one remains.
            QVector<Component> others = comps[z.id].mid(1);
            while (others.size() >= 2) {
                QRect box;
                for (const Component& c : others) box |= c.box;
                if (rectIsSafe(t, m, box, z.id)) break;
                erase(t, m, others.last());
                others.removeLast();
                changed = true;
            }
        }
        if (!changed) break;
    }
    distanceTransform(m);
    // In nearLand, islets return to their zone and water becomes noLabel. Other non-zone land
    // becomes noLabel - 1, which is neither a source nor enterable below.
    m.nearLand = m.label;
    for (uint16_t& l : m.nearLand) {
        if (isIslet(l)) l = l & ~isletFlag;
        else if (isWater(t, l)) l = noLabel;
        else if (l >= t.zones.size()) l = noLabel - 1; // land of no zone: blocks nothing, names nothing
    }
    // Zone labels then spread into water, so each water pixel reached names the nearest zone;
    // nameMayStand reads this.
    grow(m.nearLand, m.width, m.height, [](uint16_t l) { return l < noLabel - 1; },
         [](uint16_t l) { return l == noLabel; });
    placeIdentifiers(t, m, comps, pieces);
    for (const ZoneSpec& z : t.zones) {
        const QVector<Component> others = comps[z.id].mid(1);
        ZonePlace& place = m.zones[z.id];
        // One extra piece gives a zero-size alternative rectangle at its pixel farthest from
        // borders. Two or more give the union of their boxes.
        if (others.size() == 1) {
            int best = others[0].pixels.first();
            for (int p : others[0].pixels)
                if (m.dist[p] > m.dist[best]) best = p;
            place.hasAlt = true;
            place.alt = QRect(best % m.width, best / m.width, 0, 0);
        } else if (others.size() >= 2) {
            QRect box;
            for (const Component& c : others) box |= c.box;
            place.hasAlt = true;
            place.alt = box;
        }
    }
    return m;
}

Adjacency findNeighbours(const TerritoryFile& t, const ScaleMap& m) {
    // Zones whose flat areas come within three pixels of each other (across
    // the borders between them, and across the wrap line).
    QHash<QPair<int, int>, int> contact;
    const int seam = seamOffset[m.scale];
    // at yields the zone of a flat pixel and -1 for borders, non-zone labels and pixels off the
    // map. Past the right edge it wraps with the seam.
    auto at = [&](int x, int y) -> int {
        if (x >= m.width) x -= m.width, y += seam;
        if (!m.inside(x, y)) return -1;
        const int i = m.index(x, y);
        return m.border[i] == noBorder && m.label[i] < t.zones.size() ? m.label[i] : -1;
    };
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const int a = at(x, y);
            if (a < 0) continue;
            auto look = [&](int nx, int ny) {
                const int b = at(nx, ny);
                if (b >= 0 && b != a) ++contact[{std::min(a, b), std::max(a, b)}];
            };
            // Only rightward and downward looks are made, so each pair is counted from one side. A
            // pixel with a one-pixel border beside it sees the neighbour at steps 2 and 3, adding
            // two contacts a row.
            for (int d = 1; d <= 3; ++d) look(x + d, y), look(x, y + d);
        }
    Adjacency adj;
    adj.neighbours.resize(t.zones.size());
    for (auto it = contact.begin(); it != contact.end(); ++it) {
        if (it.value() < 4) continue; // a corner or two is no shared border
        adj.neighbours[it.key().first].insert(it.key().second);
        adj.neighbours[it.key().second].insert(it.key().first);
    }
    // Straits add links and cuts then remove them, so a cut wins over a strait or a measured
    // contact.
    for (auto [a, b] : t.straits) adj.neighbours[a].insert(b), adj.neighbours[b].insert(a);
    for (auto [a, b] : t.cuts) adj.neighbours[a].remove(b), adj.neighbours[b].remove(a);
    return adj;
}

// Components are recomputed from the current labels. Each listed zone is placed afresh against the
// free labels, the current identifiers of all other land zones, and the piece boxes widened by a
// pixel on each side. Its new place is stored at once, so zones handled later see it.
void placeNamesClearOfPieces(const TerritoryFile& t, ScaleMap& m, const PieceSizes& pieces, const QSet<int>& zones) {
    const QVector<QVector<Component>> comps = components(t, m);
    for (int id : zones) {
        QVector<Placed> placed = freeLabelsPlaced(t, m.scale);
        for (const ZoneSpec& z : t.zones)
            if (!z.isSea() && z.id != id) addIdentifiers(placed, z, m.scale, m.zones[z.id]);
        for (const QRectF& r : m.pieceBoxes) placed.append({Placed::piece, r.toAlignedRect().adjusted(-1, 0, 1, 0)});
        placeZone(t, m, comps[id].first(), pieces, id, placed, true);
    }
}

// A point off the map may never hold a name.
bool nameMayStand(const ScaleMap& m, int zone, QPoint c) {
    return m.inside(c.x(), c.y()) && m.nearLand[m.index(c.x(), c.y())] == zone;
}

QVector<QRect> zoneIdentifierBoxes(const ZoneSpec& z, int scale, QPoint base, QPoint offset) {
    return identifierBoxes(z, scale, base, offset);
}

QVector<QRect> freeLabelBoxes(const TerritoryFile& t, int scale) {
    QVector<QRect> boxes;
    // Ocean labels come first, then canal labels. A label counts as a canal when it equals any
    // canal label, and canal boxes are two lines tall.
    for (const MapLabel& l : t.oceanLabels + t.canalLabels) {
        const bool canal = t.canalLabels.contains(l);
        QFont font(mapFontFamily);
        font.setPixelSize(canal ? canalLabelSize[scale] : oceanLabelSize[scale]);
        const QFontMetrics fm(font);
        const QPointF at = toScale(l.lonLat.x(), l.lonLat.y(), scale);
        const int w = fm.horizontalAdvance(l.text), h = fm.height() * (canal ? 2 : 1);
        // The box is centred on the projected point horizontally, with its top one ascent above
        // it.
        boxes.append(QRect(int(at.x()) - w / 2, int(at.y()) - fm.ascent(), w, h));
    }
    return boxes;
}
