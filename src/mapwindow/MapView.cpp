#include "mapwindow/MapView.h"

#include "core/BrimholtGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"
#include "core/ShapedText.h"
#include "core/Pictures.h"
#include "mapwindow/MapLayers.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "world/ZoneTemplate.h"
#include "widgets/FontChanger.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QHashFunctions>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace BrimholtGlobals;

namespace {

QString contentFontFamily() { return AppFonts::familyFor(AppFonts::contentFont); }

constexpr int artworkAheadDelay = 1000; // ms

} // namespace

namespace {

// Runs work(from, to) over the rows 0 to height in so many bands of rows,
// side by side on threads; the first band on the calling thread.
template <class Work>
void inBands(int height, int bands, Work work) {
    std::vector<std::jthread> helpers;
    for (int b = 1; b < bands; ++b) helpers.emplace_back(work, height * b / bands, height * (b + 1) / bands);
    work(0, height / bands);
}

// The artwork of a scale: one picture, or the full-size map's west and east
// halves side by side, each kept as runs of its colours.
struct Artwork {
    struct Part {
        ColourRuns picture;
        int left;  // its first column in the map
        int width; // the columns it gives
    };
    std::vector<Part> parts;
    QSize size;

    explicit Artwork(int mapSize) {
        const std::vector<ColourRuns> pictures = PictureResources::mapArtwork(mapSize);
        if (pictures.size() == 1) {
            parts = {{pictures[0], 0, pictures[0].width()}};
            size = pictures[0].size();
        } else {
            const ColourRuns& west = pictures[0];
            const ColourRuns& east = pictures[1];
            parts = {{west, 0, west.width()}, {east, west.width(), std::min(east.width(), west.width())}};
            size = QSize(west.width() * 2, west.height());
        }
    }
    bool missing() const {
        return std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.picture.isNull(); });
    }
    std::vector<qint64> keys() const {
        std::vector<qint64> keys;
        for (const Part& p : parts) keys.push_back(p.picture.cacheKey());
        return keys;
    }
    // Whether every pixel comes from the artwork: a narrow east half leaves
    // the full-size map's last columns as they were, and a short part the
    // rows below it.
    bool whole() const {
        return std::all_of(parts.begin(), parts.end(), [this](const Part& p) { return p.picture.height() >= size.height(); }) &&
               (parts.size() == 1 || parts[1].width >= parts[0].width);
    }

    // Lays the runs of a part's row out from `out`, each run by fill(out,
    // count, colour index), up to the part's width.
    template <class Fill>
    static void eachRun(const Part& p, int y, Fill fill) {
        int left = p.width;
        for (const ColourRuns::Run& run : p.picture.row(y)) {
            const int count = std::min(int(run.length), left);
            fill(p.left + p.width - left, count, run.colour);
            left -= count;
            if (left == 0) return;
        }
    }

    // Copies the artwork, as a 32-bit picture, into `into` (in memory used
    // again), with the painted runs over it when given; by bands of rows.
    void copyInto(QImage& into, const ZoneTemplate::Painted* painted, int bands) const {
        reshapePicture(into, size, QImage::Format_RGB32);
        if (into.isNull()) return;
        const bool paintRows = painted && painted->height() >= size.height();
        // Each part's colours, opaque, as the threads read them.
        std::vector<std::vector<QRgb>> colours;
        for (const Part& p : parts) {
            std::vector<QRgb>& c = colours.emplace_back();
            for (const QRgb colour : p.picture.colours()) c.push_back(colour | 0xFF000000u);
        }
        uchar* const bits = into.bits();
        const qsizetype stride = into.bytesPerLine();
        inBands(size.height(), bands, [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
                for (size_t i = 0; i < parts.size(); ++i) {
                    const std::vector<QRgb>& c = colours[i];
                    eachRun(parts[i], y, [&](int x, int count, quint32 colour) { std::fill_n(row + x, count, c[colour]); });
                }
                if (paintRows) painted->paintRow(y, row);
            }
        });
    }

    // Makes `templ` the template with one byte a pixel straight from the
    // artwork's runs and the painted runs: the artwork's colours and the
    // runs' in one table. False, with `templ` left to be made another way,
    // when the artwork is not whole, or the colours are more than 256.
    bool templateInto(QImage& templ, const ZoneTemplate::Painted& painted, int bands) const {
        if (!whole() || painted.height() < size.height()) return false;
        QList<QRgb> table;
        QHash<QRgb, uchar> indexOf;
        bool full = false;
        auto indexFor = [&](QRgb c) {
            c |= 0xFF000000u;
            if (const auto found = indexOf.constFind(c); found != indexOf.cend()) return *found;
            if (table.size() == 256) {
                full = true;
                return uchar(0);
            }
            indexOf.insert(c, uchar(table.size()));
            table.append(c);
            return uchar(table.size() - 1);
        };
        // Each part's colours as bytes of the one table.
        std::vector<std::vector<uchar>> index;
        for (const Part& p : parts) {
            std::vector<uchar>& in = index.emplace_back();
            for (const QRgb c : p.picture.colours()) in.push_back(indexFor(c));
        }
        for (const QRgb c : painted.colours()) indexFor(c);
        if (full) return false;
        reshapePicture(templ, size, QImage::Format_Indexed8);
        if (templ.isNull()) return false;
        templ.setColorTable(table);
        uchar* const bits = templ.bits();
        const qsizetype stride = templ.bytesPerLine();
        inBands(size.height(), bands, [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                uchar* row = bits + y * stride;
                for (size_t i = 0; i < parts.size(); ++i) {
                    const std::vector<uchar>& in = index[i];
                    eachRun(parts[i], y, [&](int x, int count, quint32 colour) { std::memset(row + x, in[colour], size_t(count)); });
                }
                painted.forEachRun(y, [&](int left, int right, QRgb colour) {
                    std::memset(row + left, indexOf.value(colour | 0xFF000000u), size_t(right - left + 1));
                });
            }
        });
        return true;
    }
};

} // namespace

bool MapView::artworkInto(int mapSize, QImage& into) {
    const Artwork art(mapSize);
    if (art.missing()) return false;
    art.copyInto(into, nullptr, 1);
    return true;
}

bool MapView::drawPlainMap() {
    // A missing file leaves every picture as it was.
    const Artwork art(mapSize);
    if (art.missing()) return false;
    viewport.seamOffset = MapViewport::seamOffsetFor(mapSize);
    const int bands = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    drawn.reset();
    // The zones paint the template the same way each time it is made from
    // the same artwork and zones: what they painted is kept, and goes over
    // the artwork's bytes.
    ZoneTemplate::Painted& painted = templatePainted[mapSize >= 0 && mapSize < 3 ? mapSize : 3];
    ZoneTemplate::Source source = ZoneTemplate::sourceOf(art.keys(), art.size, territories);
    const bool again = art.whole() && !painted.empty() && painted.source() == source;
    if (!again) {
        // The zones paint the template in full colour in the composed map's
        // memory, which the composition after a rebuild fills anew. The
        // plain map is the artwork as it stands: it is copied beside them.
        art.copyInto(map, nullptr, bands);
        std::jthread plain([&art] { art.copyInto(plainMap, nullptr, 1); });
        ZoneTemplate::paint(map, territories, &painted, std::move(source));
    } else {
        art.copyInto(plainMap, nullptr, bands);
    }
    // A step of the scale slider goes to a scale next to this one: their
    // artwork is decoded once the map has been on the screen a moment, out
    // of the way of the first frames.
    QTimer::singleShot(artworkAheadDelay, [scale = mapSize] {
        PictureResources::decodeMapArtworkAhead(scale - 1);
        PictureResources::decodeMapArtworkAhead(scale + 1);
    });
    // The template is kept with one byte a pixel and a table of its colours:
    // zone numbers and the artwork's few colours.
    if (art.templateInto(templateMap, painted, bands)) return true;
    if (again) art.copyInto(map, &painted, bands);
    if (!intoColourTable(map, templateMap)) copyPixels(map, templateMap);
    return true;
}

MapView::Composition MapView::drawMap(bool redrawZones, bool reloadBaseMap, int style, const QRegion& first,
                                      const std::function<void(const QRegion&)>& showFirst) {
    Composition done;
    if (map.isNull() || reloadBaseMap) {
        if (!drawPlainMap()) return done;
        done.rebuilt = true;
        done.changed = QRect(QPoint(0, 0), plainMap.size());
    }
    if (redrawZones) {
        for (const auto& zone : territories) {
            if (zone->isSeaZone) continue;
            const int power = style == MapStyles::byColor ? zone->owner : zone->startingOwner;
            zone->changeColor(country(power)->mapColor, false);
        }
    }
    if (miniBackdrop.isNull() || (redrawZones && !reloadBaseMap)) {
        drawMiniMap();
        done.miniRedrawn = true;
    }
    // Pieces take their places from the map picture's size.
    if (map.size() != plainMap.size() || map.format() != plainMap.format()) {
        reshapePicture(map, plainMap.size(), plainMap.format());
        drawn.reset();
    }

    GameInstance* g = game.get();
    const bool needIcons = g && (reloadBaseMap || (!g->allUnits.isEmpty() && g->allUnits.first()->icon.isNull()));
    if (needIcons) {
        for (const auto& unit : g->allUnits) {
            unit->setIcon(-1, false);
            unit->calculateLocation();
        }
        for (const auto& zone : territories) {
            if (!zone->complex) continue;
            zone->complex->setIcon(-1, false);
            zone->complex->calculateLocation();
        }
    }

    DrawnMap now = look(style, drawn ? &*drawn : nullptr);
    const bool whole = done.rebuilt || redrawZones || !drawn || drawn->setting != now.setting ||
                       drawn->mapKey != map.cacheKey();
    std::vector<QRect> dirty;
    if (!whole) dirty = separateAreas((changes(*drawn, now) + plainMapRecoloured) & map.rect());
    plainMapRecoloured = QRegion();
    qint64 dirtyArea = 0;
    for (const QRect& r : dirty) dirtyArea += qint64(r.width()) * r.height();
    // Past a quarter of the map one whole composition is as quick.
    const bool wholeMap = whole || dirtyArea > qint64(map.width()) * map.height() / 4;
    if (whole)
        done.changed = map.rect();
    else
        for (const QRect& r : dirty) done.changed += r;
    const bool viewFirst = showFirst && !done.rebuilt;
    const QRegion inView = viewFirst ? done.changed & first : QRegion();
    std::vector<QRect> later; // composed once the part in view is shown
    if (wholeMap) {
        // One whole composition is quicker than its parts, the view's first.
        compose(now, nullptr);
    } else if (viewFirst) {
        const std::vector<QRect> areas = separateAreas(inView);
        if (!areas.empty()) compose(now, &areas);
        later = separateAreas(done.changed - inView);
    } else if (!dirty.empty()) {
        compose(now, &dirty);
    }
    if (viewFirst) {
        showFirst(inView);
        done.changed -= inView;
    }
    if (!later.empty()) compose(now, &later);
    now.mapKey = map.cacheKey();
    drawn = std::move(now);
    toDraw.clear();
    if (g)
        for (const auto& unit : g->allUnits) unit->dontDraw = false;
    return done;
}

namespace {

QRect pieceBounds(const KestRect& a) {
    const int m = GamePiece::drawMargin;
    return QRect(int(a.left) - m, int(a.top) - m, int(a.width) + 2 * m, int(a.height) + 2 * m);
}

} // namespace

MapView::DrawnMap MapView::look(int style, const DrawnMap* before) {
    GameUi& ui = BrimholtGlobals::ui();
    const int zoneStyle = ui.territoryControlDisplayPref();
    const int seam = ui.seamOffset();
    const int w = map.width();
    const int s = std::clamp(mapSize, 0, 3);
    DrawnMap now;
    now.setting = qHashMulti(0, mapSize, w, map.height(), style, zoneStyle, seam, territories.size(),
                             contentFontFamily(), ui.contentFontFamily(), ui.labelFontFamily(),
                             QGuiApplication::font().key());
    const QVector<MapLabel>& labels = MapLabels::shipped();
    for (const MapLabel& label : labels) now.setting = qHashMulti(now.setting, label.name, label.at[s].x(), label.at[s].y());
    const bool sameSetting = before && before->setting == now.setting;
    now.labels = sameSetting ? before->labels : labelBoxes(labels, mapSize, contentFontFamily(), &map);

    // A piece hanging over the east or west edge is drawn a second time
    // across the seam.
    auto piece = [&](const GamePiece& p) {
        DrawnItem item{p.drawnLook(), pieceBounds(p.area), QRect()};
        const KestRect& a = p.area;
        if (a.left < 0 || a.left + a.width > w) {
            KestRect other = a;
            other.left += a.left < 0 ? w : -w;
            other.top += a.left < 0 ? -seam : seam;
            item.wrapped = pieceBounds(other);
        }
        return item;
    };

    now.zones.reserve(size_t(territories.size()) * 2);
    for (qsizetype i = 0; i < territories.size(); ++i) {
        const MapZone& z = *territories[i];
        DrawnItem ids;
        if (!z.isSeaZone) {
            bool stamped = false;
            const int symbol = z.symbolToShow(zoneStyle, &stamped);
            ids.look = qHashMulti(1, symbol, stamped, stamped ? z.owner : -1, z.IPCValue, z.isCapital, z.myName,
                                  z.basePoint[s].x(), z.basePoint[s].y(), z.offset[s].x(), z.offset[s].y());
            const size_t at = size_t(i) * 2;
            if (sameSetting && before->zones.size() > at && before->zones[at].look == ids.look) {
                ids.bounds = before->zones[at].bounds;
            } else {
                // Symbol, name and circle, with room for the ink that
                // reaches past the text's boxes.
                const MapZone::IdentifierBoxes boxes = z.identifierBoxes();
                QRect area = boxes.circle;
                for (const QRect& line : boxes.nameLines) area |= line;
                if (symbol >= 0) {
                    const int d = z.symbolDiameter();
                    const QPoint c(int(z.basePoint[s].x()), int(z.basePoint[s].y()));
                    area |= QRect(c.x() - d / 2, c.y() - d / 2, d, d);
                }
                ids.bounds = area.adjusted(-6, -6, 6, 6);
            }
        }
        now.zones.push_back(ids);
        now.zones.push_back(z.complex ? piece(*z.complex) : DrawnItem{});
    }

    toDraw.clear();
    if (const GameInstance* g = game.get()) {
        now.units.reserve(size_t(g->allUnits.size()));
        toDraw.reserve(size_t(g->allUnits.size()));
        for (const auto& unit : g->allUnits) {
            if (unit->dontDraw) continue;
            now.units.push_back(piece(*unit));
            toDraw.push_back(unit.get());
        }
    }
    return now;
}

QRegion MapView::changes(const DrawnMap& before, const DrawnMap& now) {
    QRegion dirty;
    auto add = [&dirty](const DrawnItem& item) {
        if (!item.bounds.isEmpty()) dirty += item.bounds;
        if (!item.wrapped.isEmpty()) dirty += item.wrapped;
    };
    for (size_t i = 0; i < now.zones.size() && i < before.zones.size(); ++i) {
        if (now.zones[i] == before.zones[i]) continue;
        add(before.zones[i]);
        add(now.zones[i]);
    }
    // Units are matched in order; whatever is left unmatched, old or new, is
    // redrawn. Any matching that keeps the order will do: outside the
    // redrawn area the same pieces are drawn over each other in the same
    // order as before. A short look ahead finds the piece after one that
    // left the list, or one that joined it.
    const auto& was = before.units;
    const auto& is = now.units;
    constexpr size_t lookAhead = 8;
    size_t i = 0, j = 0;
    while (i < was.size() && j < is.size()) {
        if (was[i] == is[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t k = 1;
        for (; k <= lookAhead; ++k) {
            if (i + k < was.size() && was[i + k] == is[j]) {
                for (size_t n = i; n < i + k; ++n) add(was[n]);
                i += k;
                break;
            }
            if (j + k < is.size() && was[i] == is[j + k]) {
                for (size_t n = j; n < j + k; ++n) add(is[n]);
                j += k;
                break;
            }
        }
        if (k > lookAhead) {
            add(was[i++]);
            add(is[j++]);
        }
    }
    for (; i < was.size(); ++i) add(was[i]);
    for (; j < is.size(); ++j) add(is[j]);
    return dirty;
}

std::vector<QRect> MapView::separateAreas(const QRegion& region) {
    // A region's rectangles are cut into bands wherever an edge of any part
    // lies; rectangles that touch or overlap are joined into the one
    // rectangle around both until none do.
    std::vector<QRect> areas(region.begin(), region.end());
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size();) {
                if (areas[i].adjusted(-1, -1, 1, 1).intersects(areas[j])) {
                    areas[i] |= areas[j];
                    areas[j] = areas.back();
                    areas.pop_back();
                    joined = true;
                } else {
                    ++j;
                }
            }
    }
    return areas;
}

namespace {

bool banding = true;
bool copyAhead = true;

// Rows per band: a band of the full-size map, read and written, stays in a
// core's own cache.
constexpr int bandRows = 32;
// The side of the squares in which the bands of the things drawn are
// remembered.
constexpr int cellSide = 64;

} // namespace

void MapView::setBanded(bool banded) { banding = banded; }

void MapView::setCopiedAhead(bool ahead) { copyAhead = ahead; }

bool MapView::composeInBands(const DrawnMap& now) {
    if (!banding || map.size() != plainMap.size() || map.format() != plainMap.format() ||
        map.bytesPerLine() != plainMap.bytesPerLine() || map.depth() != 32)
        return false;
    // Everything drawn, in drawing order, with where it may draw.
    enum Kind : quint8 { identifiers, complex, labels, unit };
    struct Thing {
        Kind kind;
        int index;
        int band = 0;
    };
    std::vector<Thing> things;
    things.reserve(size_t(territories.size()) * 2 + 1 + toDraw.size());
    // Per thing, where it may draw on the map, in the squares below: its
    // first and last rows and columns of squares, and its lowest row.
    struct Extent {
        size_t thing;
        int top, bottom, left, right, lowest;
    };
    std::vector<Extent> extents;
    extents.reserve(things.capacity() + 16);
    const int w = map.width(), h = map.height();
    const auto place = [&](size_t at, const QRect& r) {
        const int left = std::max(r.left(), 0), right = std::min(r.right(), w - 1);
        const int top = std::max(r.top(), 0), bottom = std::min(r.bottom(), h - 1);
        // Off the map a thing draws nothing there.
        if (left <= right && top <= bottom)
            extents.push_back({at, top / cellSide, bottom / cellSide, left / cellSide, right / cellSide, bottom});
    };
    bool unbounded = false;
    const auto add = [&](Kind kind, int index, std::initializer_list<QRect> rects) {
        const size_t at = things.size();
        things.push_back({kind, index});
        bool bounded = false;
        for (const QRect& r : rects)
            if (!r.isEmpty()) {
                place(at, r);
                bounded = true;
            }
        unbounded |= !bounded;
    };
    for (qsizetype i = 0; i < territories.size(); ++i) {
        const MapZone& zone = *territories[i];
        if (!zone.isSeaZone) add(identifiers, int(i), {now.zones[size_t(i) * 2].bounds});
        if (zone.complex) {
            const DrawnItem& item = now.zones[size_t(i) * 2 + 1];
            add(complex, int(i), {item.bounds, item.wrapped});
        }
    }
    if (!now.labels.empty()) {
        things.push_back({labels, 0});
        for (const QRect& box : now.labels) place(things.size() - 1, box);
    }
    for (size_t i = 0; i < toDraw.size(); ++i) add(unit, int(i), {now.units[i].bounds, now.units[i].wrapped});
    // Without bounds a thing could draw on rows already left behind.
    if (unbounded) return false;

    // A thing is drawn with the band of its lowest row, or later: after
    // every thing drawn before it that it may draw over, so what overlaps is
    // drawn in the same order as ever. Each square of the map remembers the
    // latest band drawing in it.
    const int bands = (h + bandRows - 1) / bandRows;
    const int across = (w + cellSide - 1) / cellSide;
    const int down = (h + cellSide - 1) / cellSide;
    std::vector<int> latest(size_t(across) * size_t(down), 0);
    for (size_t e = 0; e < extents.size();) {
        Thing& thing = things[extents[e].thing];
        size_t end = e;
        int band = 0;
        for (; end < extents.size() && extents[end].thing == extents[e].thing; ++end) {
            const Extent& x = extents[end];
            band = std::max(band, x.lowest / bandRows);
            for (int cy = x.top; cy <= x.bottom; ++cy)
                for (int cx = x.left; cx <= x.right; ++cx)
                    band = std::max(band, latest[size_t(cy) * size_t(across) + size_t(cx)]);
        }
        for (size_t k = e; k < end; ++k) {
            const Extent& x = extents[k];
            for (int cy = x.top; cy <= x.bottom; ++cy)
                for (int cx = x.left; cx <= x.right; ++cx)
                    latest[size_t(cy) * size_t(across) + size_t(cx)] = band;
        }
        thing.band = band;
        e = end;
    }
    // The things of each band in drawing order.
    std::vector<int> start(size_t(bands) + 1, 0);
    for (const Thing& t : things) ++start[size_t(t.band) + 1];
    for (int b = 0; b < bands; ++b) start[size_t(b) + 1] += start[size_t(b)];
    std::vector<const Thing*> order(things.size());
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (const Thing& t : things) order[size_t(next[size_t(t.band)]++)] = &t;
    }

    // The painter writes into this memory: it is the map's own from here on.
    uchar* const into = map.bits();
    const uchar* const from = plainMap.constBits();
    const qsizetype stride = map.bytesPerLine();
    QPainter painter(&map);
    const auto copyBand = [&](int b) {
        const int top = b * bandRows, rows = std::min(bandRows, h - top);
        std::memcpy(into + top * stride, from + top * stride, size_t(stride) * size_t(rows));
    };
    // Where a second core is there, it copies bands from the bottom up while
    // this thread copies from the top down and draws each band it reaches,
    // until the two meet. Each band is copied once, by whichever takes it
    // first, and drawn on only once copied; the copy never writes a row
    // drawn on, so each row is copied, then drawn on, as ever.
    enum : quint8 { untouched, taken, done };
    const std::unique_ptr<std::atomic<quint8>[]> state(new std::atomic<quint8>[size_t(bands)]);
    for (int b = 0; b < bands; ++b) state[size_t(b)].store(untouched, std::memory_order_relaxed);
    const auto take = [&](int b) {
        quint8 expected = untouched;
        if (!state[size_t(b)].compare_exchange_strong(expected, taken, std::memory_order_acquire)) return false;
        copyBand(b);
        state[size_t(b)].store(done, std::memory_order_release);
        return true;
    };
    std::jthread copier;
    if (copyAhead && bands > 1 && std::thread::hardware_concurrency() > 1)
        copier = std::jthread([&] {
            for (int b = bands - 1; b >= 0 && take(b); --b) {
            }
        });
    for (int b = 0; b < bands; ++b) {
        // The band the other thread is copying is the last it takes.
        if (!take(b))
            while (state[size_t(b)].load(std::memory_order_acquire) != done) std::this_thread::yield();
        for (int k = start[size_t(b)]; k < start[size_t(b) + 1]; ++k) {
            const Thing& t = *order[size_t(k)];
            switch (t.kind) {
            case identifiers: territories[t.index]->drawIdentifiers(&painter); break;
            case complex: territories[t.index]->complex->drawSelf(&painter); break;
            case labels: drawMiscMapLabels(painter); break;
            case unit: toDraw[size_t(t.index)]->drawSelf(&painter); break;
            }
        }
    }
    return true;
}

void MapView::compose(const DrawnMap& now, const std::vector<QRect>* only) {
    if (!only) {
        if (composeInBands(now)) return;
        copyPixels(plainMap, map);
        QPainter painter(&map);
        composeWithin(painter, now, nullptr);
        return;
    }
    QPainter painter(&map);
    // Each area on its own, under a plain rectangle for a clip: the painter
    // draws text and shapes many times faster under one rectangle than under
    // a region of many, and the areas never overlap, so each pixel is drawn
    // once, as a whole composition draws it.
    for (const QRect& r : *only) {
        const size_t bytes = size_t(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(map.scanLine(y) + r.left() * 4, plainMap.constScanLine(y) + r.left() * 4, bytes);
        painter.setClipRect(r);
        composeWithin(painter, now, &r);
    }
}

void MapView::composeWithin(QPainter& painter, const DrawnMap& now, const QRect* area) {
    // Identifiers and complex of one zone before the next zone's.
    for (qsizetype i = 0; i < territories.size(); ++i) {
        const auto& zone = territories[i];
        if (!area || now.zones[size_t(i) * 2].meets(*area)) zone->drawIdentifiers(&painter);
        if (zone->complex && (!area || now.zones[size_t(i) * 2 + 1].meets(*area))) zone->complex->drawSelf(&painter);
    }
    if (!area || std::any_of(now.labels.begin(), now.labels.end(), [area](const QRect& b) { return b.intersects(*area); }))
        drawMiscMapLabels(painter);
    for (size_t i = 0; i < toDraw.size(); ++i)
        if (!area || now.units[i].meets(*area)) toDraw[i]->drawSelf(&painter);
}

void MapView::drawMiscMapLabels(QPainter& g) const {
    drawMiscMapLabels(g, MapLabels::shipped(), mapSize, contentFontFamily());
}

namespace {

// Each text of the free labels as it is drawn on a picture: its font, its
// colour, where its baseline starts and the box its ink keeps within. A
// label running over the east or west edge goes on beyond the seam: it is
// drawn again one map width over, a seam step lower or higher, so it reads
// whole on both sides.
template <typename Each>
void eachLabelText(const QVector<MapLabel>& labels, int scale, const QString& family, QPaintDevice* device,
                   Each each) {
    const int w = device ? device->width() : 0;
    const int seam = MapViewport::seamOffsetFor(scale);
    const auto text = [&](const QFont& font, const QColor& colour, const QPointF& at, const QString& words) {
        const QFontMetricsF metrics(font, device);
        const int width = ShapedText::width(words, font, device);
        // Room for italic overhang and the smoothing of the glyphs' edges.
        const double slack = font.pixelSize() / 2.0 + 2;
        const auto box = [&](const QPointF& p) {
            return QRectF(p.x() - slack, p.y() - metrics.ascent() - slack, width + 2 * slack,
                          metrics.ascent() + metrics.descent() + 2 * slack)
                .toAlignedRect();
        };
        each(font, colour, at, words, box(at));
        if (w <= 0) return;
        if (at.x() + width > w) each(font, colour, at + QPointF(-w, seam), words, box(at + QPointF(-w, seam)));
        if (at.x() < 0) each(font, colour, at + QPointF(w, -seam), words, box(at + QPointF(w, -seam)));
    };
    QFont font(family);
    font.setPixelSize(scale == 0 ? 18 : scale == 3 ? 36 : 24);
    font.setItalic(true);
    // Five name labels, each drawn from its baseline's start.
    for (int r = 0; r < MapLabels::baselineLabels && r < labels.size(); ++r)
        text(font, QColor(255, 255, 255), labels[r].at[scale], labels[r].name);
    // Two two-word labels, each word centred on x, the second a line lower.
    const int size = scale == 0 ? 5 : 9;
    font.setPixelSize(size);
    font.setItalic(false);
    for (int r = MapLabels::baselineLabels; r < labels.size(); ++r) {
        QPoint at = labels[r].at[scale];
        const QStringList words = labels[r].name.split(u' ');
        for (int i = 0; i < 2 && i < words.size(); ++i) {
            const int wordWidth = int(ShapedText::advance(words[i], font));
            if (i == 1) at.ry() += size;
            text(font, QColor(0, 0, 0), QPointF(at.x() - wordWidth / 2.0, at.y()), words[i]);
        }
    }
}

} // namespace

void MapView::drawMiscMapLabels(QPainter& g, const QVector<MapLabel>& labels, int scale, const QString& family) {
    g.save();
    eachLabelText(labels, scale, family, g.device(),
                  [&g](const QFont& font, const QColor& colour, const QPointF& at, const QString& words, const QRect&) {
                      g.setPen(colour);
                      ShapedText::draw(g, at, words, font);
                  });
    g.restore();
}

std::vector<QRect> MapView::labelBoxes(const QVector<MapLabel>& labels, int scale, const QString& family,
                                       QPaintDevice* device) {
    std::vector<QRect> boxes;
    eachLabelText(labels, scale, family, device,
                  [&boxes](const QFont&, const QColor&, const QPointF&, const QString&, const QRect& box) {
                      boxes.push_back(box);
                  });
    return boxes;
}

void MapView::drawMiniMap() {
    if (plainMap.isNull()) return;
    if (miniBackdrop.isNull())
        miniBackdrop = QImage(MapViewport::miniWidth, MapViewport::miniHeight, QImage::Format_RGB32);
    QPainter g(&miniBackdrop);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(miniBackdrop.rect(), plainMap);
}

void MapView::drawLocaterBox() {
    const QSize box = viewport.locaterSize();
    if (box.isEmpty()) {
        locater = QImage();
        return;
    }
    const int w = box.width();
    const int h = box.height();
    locater = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    locater.fill(Qt::transparent);
    QPainter g(&locater);
    g.fillRect(0, 0, w, 2, QColor(200, 0, 0));
    g.fillRect(0, h - 2, w, 2, QColor(200, 0, 0));
    g.fillRect(0, 0, 2, h, QColor(200, 0, 0));
    g.fillRect(w - 2, 0, 2, h, QColor(200, 0, 0));
    // The middle third of each side stays open.
    g.setCompositionMode(QPainter::CompositionMode_Clear);
    g.fillRect(QRectF(0, h / 3.0, 2, h / 3.0), Qt::transparent);
    g.fillRect(QRectF(w - 2, h / 3.0, 2, h / 3.0), Qt::transparent);
    g.fillRect(QRectF(w / 3.0, 0, w / 3.0, 2), Qt::transparent);
    g.fillRect(QRectF(w / 3.0, h - 2, w / 3.0, 2), Qt::transparent);
}

void MapView::paintMiniMap(QPainter& g, const QSize& size) const {
    if (miniBackdrop.isNull()) {
        g.fillRect(QRect(QPoint(0, 0), size), QColor(canvasGrey));
        return;
    }
    g.drawImage(0, 0, miniBackdrop);
    if (locater.isNull()) return;
    const QPoint at = viewport.locaterTopLeft(locater.size());
    const int lw = locater.width();
    const int lh = locater.height();
    constexpr int miniW = MapViewport::miniWidth;
    if (at.x() > miniW - lw) {
        // Across the right edge: the rest of the box comes in at the left.
        g.drawImage(QPoint(at.x(), at.y()), locater, QRect(0, 0, miniW - at.x(), lh));
        g.drawImage(QPoint(0, at.y()), locater, QRect(miniW - at.x(), 0, lw + at.x() - miniW, lh));
    } else {
        g.drawImage(at, locater);
    }
}

std::shared_ptr<MapZone> MapView::zoneClicked(const QPointF& point, bool isMapPoint) const {
    const QPointF canv = isMapPoint ? viewport.convertToCanvCoords(point) : point;
    const QPointF mp = isMapPoint ? point : viewport.convertToMapCoords(point);
    if (canv.x() < 0 || canv.y() < 0 || canv.x() >= viewport.canvasW || canv.y() >= viewport.canvasH) return nullptr;
    // The template is never read outside its pixels.
    if (templateMap.isNull() || mp.x() < 0 || mp.y() < 0 || mp.x() >= templateMap.width() ||
        mp.y() >= templateMap.height())
        return nullptr;
    const QRgb c = templateMap.pixel(int(mp.x()), int(mp.y()));
    if (qGreen(c) != 255 || qBlue(c) != 255) return nullptr;
    const int n = qRed(c);
    if (n >= territories.size()) return nullptr;
    return territories[n];
}

std::shared_ptr<Unit> MapView::unitClicked(const QPointF& point, bool isMapPoint) const {
    if (!game) return nullptr;
    const QPointF mp = isMapPoint ? point : viewport.convertToMapCoords(point);
    const auto& units = game->allUnits;
    for (qsizetype i = units.size() - 1; i >= 0; --i)
        if (units[i]->area.contains(mp)) return units[i];
    return nullptr;
}

std::shared_ptr<Unit> MapView::relevantPieceAtDestination(QPointF& point) const {
    const std::shared_ptr<Unit> moving = disembarker ? std::static_pointer_cast<Unit>(disembarker) : selectedUnit;
    const auto grounded = std::dynamic_pointer_cast<GroundedUnit>(moving);
    const auto fighter = std::dynamic_pointer_cast<Fighter>(moving);
    if (!grounded && !fighter) return nullptr;
    QPointF mp = viewport.convertToMapCoords(point);
    const auto dropZone = zoneClicked(point, false);
    if (!dropZone) return nullptr;

    if (auto stack = std::dynamic_pointer_cast<LandUnit>(moving)) {
        const int legs = disembarker ? 0 : int(std::max<qsizetype>(moving->path.size() - 1, 0));
        if (auto like = dropZone->findStackableLandUnit(stack, mp, legs, AutoStack::never)) {
            point = viewport.convertToCanvCoords(like->area.midPoint());
            return like;
        }
    }
    if (disembarker) return nullptr;

    const auto piece = unitClicked(point, false);
    if (!piece || piece->zone.lock() != dropZone || !friendly(piece->owner, moving->owner)) return nullptr;
    if (grounded) {
        const auto transport = std::dynamic_pointer_cast<Transport>(piece);
        if (!transport || !grounded->canBoardTransport(*transport)) return nullptr;
        point = viewport.convertToCanvCoords(transport->area.midPoint());
        return transport;
    }
    const auto carrier = std::dynamic_pointer_cast<Carrier>(piece);
    if (!carrier || !carrier->planeCanLandHere(mp)) return nullptr;
    point = viewport.convertToCanvCoords(mp);
    return carrier;
}

void MapView::toggleSelectedStatus(const std::shared_ptr<Unit>& given, bool notify) {
    // A copy: the caller may hand in selectedUnit itself, which changes here.
    const std::shared_ptr<Unit> unit = given;
    if (!unit) return;
    if (unit == selectedUnit) {
        selectedUnit.reset();
        promiseMode = false;
        rocketMode = false;
        unit->setSelectedStatus(false, notify);
        return;
    }
    // Only one unit carries the selected mark.
    if (selectedUnit) selectedUnit->setSelectedStatus(false, false);
    selectedUnit = unit;
    unit->setSelectedStatus(true, false);
}

void MapView::updateUnitLayering(const std::shared_ptr<Unit>& unit) {
    if (game) MapLayers::updateUnitLayering(game->allUnits, unit, selectedUnit);
}

QRectF MapView::selectionBox() const {
    if (!selectedUnit) return {};
    const KestRect& r = selectedUnit->area;
    const QPointF corner = viewport.convertToCanvCoords(r.startPoint());
    const int margin = mapSize == 0 ? 9 : 11;
    return QRectF(corner.x() - margin, corner.y() - margin, r.width + 2 * margin, r.height + 2 * margin);
}

void MapView::drawSelectionBox(QPainter& g) const {
    if (!selectedUnit) return;
    g.save();
    QPen pen = g.pen();
    pen.setColor(QColor::fromRgb(selectionRed));
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(selectionBox());
    g.restore();
}

void MapView::paintCanvas(QPainter& g, const QSize& size, const QRegion& part) const {
    const QRect canvas(QPoint(0, 0), size);
    if (map.isNull()) {
        g.fillRect(canvas, QColor(canvasGrey));
    } else {
        // A blit of the part in view, and of the east copy near the seam;
        // black only where neither reaches. Each rectangle of the part goes
        // down on its own, clipped to itself: under a clip of several
        // rectangles the painter lays a picture many times slower.
        const auto [at, east] = copiesOnCanvas();
        const QRect visible = canvas & QRect(at, map.size());
        const QRect eastVisible =
            viewport.mLeft < size.width() - map.width() ? canvas & QRect(east, map.size()) : QRect();
        const QRegion toPaint = part.isEmpty() ? QRegion(canvas) : part & canvas;
        const bool several = toPaint.rectCount() > 1;
        if (several) g.save();
        for (const QRect& r : toPaint) {
            if (several) g.setClipRect(r);
            QRegion uncovered(r);
            for (const auto& [copy, origin] : {std::pair{visible & r, at}, std::pair{eastVisible & r, east}}) {
                if (copy.isEmpty()) continue;
                g.drawImage(copy.topLeft(), map, copy.translated(-origin));
                uncovered -= copy;
            }
            for (const QRect& u : uncovered) g.fillRect(u, Qt::black);
        }
        if (several) g.restore();
    }
    if (mover) mover->drawSelf(g, false);
}

std::pair<QPoint, QPoint> MapView::copiesOnCanvas() const {
    const QPoint at(int(viewport.mLeft), int(viewport.mTop));
    return {at, QPoint(at.x() + map.width(), at.y() - viewport.seamOffset)};
}

QRegion MapView::inView(const QSize& size) const {
    const auto [at, east] = copiesOnCanvas();
    const QRect canvas(QPoint(0, 0), size);
    return (QRegion(canvas.translated(-at)) + canvas.translated(-east)) & map.rect();
}

QRegion MapView::onCanvas(const QRegion& onMap, const QSize& size) const {
    const auto [at, east] = copiesOnCanvas();
    return (onMap.translated(at) + onMap.translated(east)) & QRect(QPoint(0, 0), size);
}
