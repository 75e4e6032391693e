#include "mapwindow/MapView.h"

#include "core/BrimholtGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "mapwindow/MapLayers.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Carrier.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "world/ZoneTemplate.h"
#include "widgets/FontChanger.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using namespace BrimholtGlobals;

namespace {

QString contentFontFamily() { return AppFonts::familyFor(AppFonts::contentFont); }

} // namespace

namespace {

// The artwork of a scale: one picture, or the full-size map's west and east
// halves.
struct Artwork {
    const QImage* one = nullptr;
    const QImage* west = nullptr;
    const QImage* east = nullptr;

    explicit Artwork(int mapSize) {
        const std::vector<const QImage*> pictures = PictureResources::mapArtwork(mapSize);
        if (pictures.size() == 1) {
            one = pictures[0];
        } else {
            west = pictures[0];
            east = pictures[1];
        }
    }
    bool missing() const { return one ? one->isNull() : west->isNull() || east->isNull(); }
    QSize size() const { return one ? one->size() : QSize(west->width() * 2, west->height()); }
    std::vector<qint64> keys() const {
        if (one) return {one->cacheKey()};
        return {west->cacheKey(), east->cacheKey()};
    }

    // Copies the artwork, as a 32-bit picture, into `into` and into `alsoInto`
    // when given, in place where they have the size; the painted runs go
    // over `into` when given. The full-size map is copied by so many bands
    // of rows at once.
    void copyInto(QImage& into, QImage* alsoInto, const ZoneTemplate::Painted* painted, int bands) const {
        auto paintOver = [&] {
            if (!painted) return;
            for (int y = 0; y < into.height() && y < painted->height(); ++y)
                painted->paintRow(y, reinterpret_cast<QRgb*>(into.scanLine(y)));
        };
        if (one) {
            if (rowsCopy(*one)) {
                if (into.size() != one->size() || into.format() != QImage::Format_RGB32)
                    into = QImage(one->size(), QImage::Format_RGB32);
                copyPixels(*one, into);
            } else {
                into = one->convertToFormat(QImage::Format_RGB32);
            }
            if (alsoInto) copyPixels(into, *alsoInto);
            paintOver();
            return;
        }
        const QSize size = this->size();
        for (QImage* picture : {&into, alsoInto})
            if (picture && (picture->size() != size || picture->format() != QImage::Format_RGB32))
                *picture = QImage(size, QImage::Format_RGB32);
        const int half = west->width();
        if (!rowsCopy(*west) || !rowsCopy(*east) || east->height() < size.height()) {
            QPainter g(&into);
            g.setCompositionMode(QPainter::CompositionMode_Source);
            g.drawImage(0, 0, *west);
            g.drawImage(half, 0, *east);
            g.end();
            if (alsoInto) copyPixels(into, *alsoInto);
            paintOver();
            return;
        }
        // Row by row: the halves are already in the map's own layout. Each
        // row is read once for both pictures, and painted over while it is
        // at hand; bands of rows side by side on threads, which touch the
        // pixels and not the pictures.
        const int eastWidth = std::min(east->width(), half);
        const QList<QRgb> westTable = west->colorTable(), eastTable = east->colorTable();
        // One row of a half, from its colour table or as it is.
        auto rowOf = [](const QImage& from, const QList<QRgb>& table, const uchar* in, int count, uchar* out) {
            if (from.format() == QImage::Format_Indexed8)
                colourRow(table, in, count, out);
            else
                std::memcpy(out, in, size_t(count) * 4);
        };
        const size_t rowBytes = size_t(half) * 4;
        const bool paintRows = painted && painted->height() >= size.height();
        uchar* const intoBits = into.bits();
        uchar* const alsoBits = alsoInto ? alsoInto->bits() : nullptr;
        const qsizetype stride = into.bytesPerLine();
        const uchar* const westBits = west->constBits();
        const uchar* const eastBits = east->constBits();
        const qsizetype westStride = west->bytesPerLine(), eastStride = east->bytesPerLine();
        auto copyRows = [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                const uchar* w = westBits + y * westStride;
                const uchar* e = eastBits + y * eastStride;
                uchar* row = intoBits + y * stride;
                uchar* also = alsoBits ? alsoBits + y * stride : nullptr;
                if (paintRows && also) {
                    // The template's row from the plain row just copied:
                    // each pixel written once.
                    rowOf(*west, westTable, w, half, also);
                    rowOf(*east, eastTable, e, eastWidth, also + rowBytes);
                    painted->composeRow(y, reinterpret_cast<const QRgb*>(also), reinterpret_cast<QRgb*>(row),
                                        size.width());
                    continue;
                }
                for (uchar* out : {row, also}) {
                    if (!out) continue;
                    rowOf(*west, westTable, w, half, out);
                    rowOf(*east, eastTable, e, eastWidth, out + rowBytes);
                }
                if (paintRows) painted->paintRow(y, reinterpret_cast<QRgb*>(row));
            }
        };
        const int h = size.height();
        std::vector<std::jthread> helpers;
        for (int b = 1; b < bands; ++b) helpers.emplace_back(copyRows, h * b / bands, h * (b + 1) / bands);
        copyRows(0, h / bands);
    }
    // Whether a picture of the artwork is copied row by row: full colour, or
    // a colour table.
    static bool rowsCopy(const QImage& picture) {
        return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_Indexed8;
    }
    // Whether every pixel comes from the artwork: a narrow east half leaves
    // the full-size map's last columns as they were.
    bool whole() const { return one || east->width() >= west->width(); }
};

} // namespace

bool MapView::artworkInto(int mapSize, QImage& into) {
    const Artwork art(mapSize);
    if (art.missing()) return false;
    art.copyInto(into, nullptr, nullptr, 1);
    return true;
}

bool MapView::drawPlainMap() {
    // A missing file leaves every picture as it was.
    const Artwork art(mapSize);
    if (art.missing()) return false;
    viewport.seamOffset = MapViewport::seamOffsetFor(mapSize);
    const int bands = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // The template is painted in full colour in the composed map's memory,
    // which the composition after a rebuild fills anew, and kept with one
    // byte a pixel and a table of its colours: zone numbers and the
    // artwork's few colours.
    QImage& work = map;
    drawn.reset();
    // The zones paint the template the same way each time it is made from
    // the same artwork and zones: what they painted is kept, and goes over
    // the artwork's copy.
    ZoneTemplate::Painted& painted = templatePainted[mapSize >= 0 && mapSize < 3 ? mapSize : 3];
    ZoneTemplate::Source source = ZoneTemplate::sourceOf(art.keys(), art.size(), territories);
    if (art.whole() && !painted.empty() && painted.source() == source) {
        art.copyInto(work, &plainMap, &painted, bands);
    } else {
        art.copyInto(work, nullptr, nullptr, bands);
        // The plain map is the artwork as it stands: it is copied beside the
        // zones' painting of the template, which never reads it.
        std::jthread plain([&art] { art.copyInto(plainMap, nullptr, nullptr, 1); });
        ZoneTemplate::paint(work, territories, &painted, std::move(source));
    }
    if (!intoColourTable(work, templateMap)) copyPixels(work, templateMap);
    return true;
}

MapView::Composition MapView::drawMap(bool redrawZones, bool reloadBaseMap, int style) {
    Composition done;
    if (map.isNull() || reloadBaseMap) {
        if (!drawPlainMap()) return done;
        done.rebuilt = true;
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
        map = QImage(plainMap.size(), plainMap.format());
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
    if (whole || dirtyArea > qint64(map.width()) * map.height() / 4)
        compose(now, nullptr);
    else if (!dirty.empty())
        compose(now, &dirty);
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
    const bool sameSetting = before && before->setting == now.setting;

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

void MapView::compose(const DrawnMap& now, const std::vector<QRect>* only) {
    if (!only) {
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
    drawMiscMapLabels(painter);
    for (size_t i = 0; i < toDraw.size(); ++i)
        if (!area || now.units[i].meets(*area)) toDraw[i]->drawSelf(&painter);
}

void MapView::drawMiscMapLabels(QPainter& g) const {
    drawMiscMapLabels(g, MapLabels::shipped(), mapSize, contentFontFamily());
}

void MapView::drawMiscMapLabels(QPainter& g, const QVector<MapLabel>& labels, int scale, const QString& family) {
    // A label running over the east or west edge goes on beyond the seam:
    // it is drawn again one map width over, a seam step lower or higher, so
    // it reads whole on both sides.
    const int w = g.device() ? g.device()->width() : 0;
    const int seam = MapViewport::seamOffsetFor(scale);
    const auto drawText = [&](const QPointF& at, const QString& text) {
        g.drawText(at, text);
        if (w <= 0) return;
        const double width = g.fontMetrics().horizontalAdvance(text);
        if (at.x() + width > w) g.drawText(at + QPointF(-w, seam), text);
        if (at.x() < 0) g.drawText(at + QPointF(w, -seam), text);
    };
    g.save();
    QFont font(family);
    font.setPixelSize(scale == 0 ? 18 : scale == 3 ? 36 : 24);
    font.setItalic(true);
    g.setFont(font);
    g.setPen(QColor(255, 255, 255));
    // Five name labels, each drawn from its baseline's start.
    for (int r = 0; r < MapLabels::baselineLabels && r < labels.size(); ++r) drawText(labels[r].at[scale], labels[r].name);
    // Two two-word labels, each word centred on x, the second a line lower.
    const int size = scale == 0 ? 5 : 9;
    font.setPixelSize(size);
    font.setItalic(false);
    g.setFont(font);
    g.setPen(QColor(0, 0, 0));
    const QFontMetricsF metrics(font);
    for (int r = MapLabels::baselineLabels; r < labels.size(); ++r) {
        QPoint at = labels[r].at[scale];
        const QStringList words = labels[r].name.split(u' ');
        for (int i = 0; i < 2 && i < words.size(); ++i) {
            const int wordWidth = int(metrics.horizontalAdvance(words[i]));
            if (i == 1) at.ry() += size;
            drawText(QPointF(at.x() - wordWidth / 2.0, at.y()), words[i]);
        }
    }
    g.restore();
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

void MapView::drawSelectionBox(QPainter& g) const {
    if (!selectedUnit) return;
    const KestRect& r = selectedUnit->area;
    const QPointF corner = viewport.convertToCanvCoords(r.startPoint());
    const int margin = mapSize == 0 ? 9 : 11;
    g.save();
    QPen pen = g.pen();
    pen.setColor(QColor::fromRgb(selectionRed));
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRectF(corner.x() - margin, corner.y() - margin, r.width + 2 * margin, r.height + 2 * margin));
    g.restore();
}

void MapView::paintCanvas(QPainter& g, const QSize& size) const {
    if (map.isNull()) {
        g.fillRect(QRect(QPoint(0, 0), size), QColor(canvasGrey));
    } else {
        g.fillRect(QRect(QPoint(0, 0), size), Qt::black);
        // One blit of the part in view, and of the east copy near the seam.
        const QRect canvas(QPoint(0, 0), size);
        const QPoint at(int(viewport.mLeft), int(viewport.mTop));
        const QRect visible = canvas & QRect(at, map.size());
        if (!visible.isEmpty()) g.drawImage(visible.topLeft(), map, visible.translated(-at));
        if (viewport.mLeft < size.width() - map.width()) {
            const QPoint east(at.x() + map.width(), at.y() - viewport.seamOffset);
            const QRect eastVisible = canvas & QRect(east, map.size());
            if (!eastVisible.isEmpty()) g.drawImage(eastVisible.topLeft(), map, eastVisible.translated(-east));
        }
    }
    if (mover) mover->drawSelf(g, false);
}
