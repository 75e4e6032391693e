#pragma once
// The map view of the main game window without its widgets: the three map
// pictures and their composition, the free labels, the mini map's pictures,
// the viewport, hit-testing, the selection and the drawing layers, and the
// painting of the map canvas. The window owns one and tells its controls to
// repaint; tests drive it directly.
//
// The pictures are the globals BrimholtGlobals::plainMap (the artwork with the
// territory colours), templateMap (zone n's pixels are RGB(n, 255, 255)) and
// map (plain map, identifiers, complexes, labels and pieces).
#include "game/MapLabels.h"
#include "mapwindow/MapViewport.h"
#include "world/ZoneTemplate.h"

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class GroundedUnit;
class MapZone;
class QPainter;
class Unit;

class MapView {
public:
    // The artwork of a map scale 0 to 3 as a 32-bit picture; the full-size map
    // is its two halves side by side. The pixels go into `into`, in place when
    // it already has the size. False, with `into` untouched, when a file is
    // missing.
    static bool artworkInto(int mapSize, QImage& into);

    // Rebuilds the plain map and the zone template from the artwork of
    // BrimholtGlobals::mapSize and sets the seam offset. False, with the
    // pictures left as they were, when the artwork is missing.
    bool drawPlainMap();

    struct Composition {
        bool rebuilt = false;     // the plain map was rebuilt: fit the canvas anew
        bool miniRedrawn = false; // the mini map's backdrop was redrawn
        QRegion changed;          // where the map picture's pixels may differ from before,
                                  // and the canvas has not been shown them yet
    };
    // Recomposes BrimholtGlobals::map. redrawZones recolours every land zone
    // of the plain map by the display style first; reloadBaseMap rebuilds the
    // plain map from the artwork (a change of scale) and has every piece take
    // its icon and place anew. Otherwise only where something changed since
    // the last composition is redrawn (zones recoloured, identifiers and
    // pieces that look different or stand elsewhere); the pixels are the
    // same as a whole composition's.
    // With showFirst, what changed within `first` (the part of the map in
    // view) is composed first and showFirst is called, with it, to show it
    // at once; the rest is composed after, and alone counts as changed. A
    // change that takes a whole composition is composed whole before it is
    // shown.
    Composition drawMap(bool redrawZones, bool reloadBaseMap, int style, const QRegion& first = QRegion(),
                        const std::function<void(const QRegion&)>& showFirst = {});

    // The seven free labels of the label data at the current scale.
    void drawMiscMapLabels(QPainter& g) const;
    static void drawMiscMapLabels(QPainter& g, const QVector<MapLabel>& labels, int mapSize, const QString& family);
    // Where each text those labels draw on a picture keeps its ink.
    static std::vector<QRect> labelBoxes(const QVector<MapLabel>& labels, int mapSize, const QString& family,
                                         QPaintDevice* device);

    // The mini map's backdrop: the plain map stretched to 250 × 140.
    void drawMiniMap();
    // The red locator box, open in the middle third of each side.
    void drawLocaterBox();
    // The mini map: backdrop and locator box, or grey before any map.
    void paintMiniMap(QPainter& g, const QSize& size) const;

    // Hit-testing. Points in canvas coordinates unless isMapPoint.
    std::shared_ptr<MapZone> zoneClicked(const QPointF& point, bool isMapPoint) const;
    std::shared_ptr<Unit> unitClicked(const QPointF& point, bool isMapPoint) const;
    // The piece the moving unit (the disembarker, else the selected unit)
    // would join if dropped at the canvas point: a like land stack, a
    // transport to board, a carrier to land on. On an answer the point moves
    // onto that piece.
    std::shared_ptr<Unit> relevantPieceAtDestination(QPointF& point) const;

    // Selects the unit, or deselects it when it is the selected unit; the
    // caller redraws. Whoever selects another unit first deselects the old
    // one, so at most one unit carries the selected mark.
    void toggleSelectedStatus(const std::shared_ptr<Unit>& unit, bool notify);
    void updateUnitLayering(const std::shared_ptr<Unit>& unit);
    // The red frame around the selected unit, and where it is drawn on the
    // canvas (empty when nothing is selected).
    void drawSelectionBox(QPainter& g) const;
    QRectF selectionBox() const;

    // The map canvas: the map picture at the view (twice near the seam), the
    // piece being animated, and the selection frame. Only the part to paint
    // is laid down (the whole canvas when it is empty).
    void paintCanvas(QPainter& g, const QSize& size, const QRegion& part = QRegion()) const;
    // Where an area of the map picture shows on a canvas of this size, on
    // either copy paintCanvas draws.
    QRegion onCanvas(const QRegion& onMap, const QSize& size) const;
    // The part of the map picture a canvas of this size shows, on either copy.
    QRegion inView(const QSize& size) const;
    // Where the map picture's top left corner stands on the canvas, and that
    // of its east copy, shown near the seam.
    std::pair<QPoint, QPoint> copiesOnCanvas() const;

    MapViewport viewport;
    std::shared_ptr<Unit> selectedUnit;
    std::shared_ptr<GroundedUnit> disembarker;
    std::shared_ptr<Unit> mover;
    bool promiseMode = false;
    bool rocketMode = false;
    QImage miniBackdrop; // null until the first map
    QImage locater;

    // With bands off, a whole composition copies the whole plain map, then
    // draws everything over it in order: what the composition by bands of
    // rows is compared against.
    static void setBanded(bool banded);
    // With copying ahead off, the bands are copied on the composing thread
    // alone.
    static void setCopiedAhead(bool ahead);

    static constexpr QRgb canvasGrey = 0x787878;
    static constexpr QRgb selectionRed = 0xC80000;

private:
    // One thing the composition drew: a zone's identifiers, a complex, a unit.
    struct DrawnItem {
        size_t look = 0;
        QRect bounds;  // where it drew
        QRect wrapped; // its second copy across the seam; empty when none
        bool operator==(const DrawnItem&) const = default;
        bool meets(const QRect& r) const { return r.intersects(bounds) || (!wrapped.isEmpty() && r.intersects(wrapped)); }
    };
    // What the last composition drew and with what.
    struct DrawnMap {
        size_t setting = 0;            // scale, sizes, style, fonts, seam
        qint64 mapKey = 0;             // the map picture as it was left
        std::vector<DrawnItem> zones;  // per zone: identifiers, then complex
        std::vector<DrawnItem> units;  // in drawing order
        std::vector<QRect> labels;     // where each text of the free labels keeps its ink
    };
    DrawnMap look(int style, const DrawnMap* before);
    static QRegion changes(const DrawnMap& before, const DrawnMap& now);
    // Disjoint rectangles, few of them, covering the region.
    static std::vector<QRect> separateAreas(const QRegion& region);
    // The whole map, or only the areas given.
    void compose(const DrawnMap& now, const std::vector<QRect>* only);
    // What lies within an area (all of it when none) drawn over the plain map there.
    void composeWithin(QPainter& painter, const DrawnMap& now, const QRect* area);
    // The whole map by bands of rows, each band's plain map copied and what
    // belongs to it drawn while its rows are fresh in the cache. False, with
    // nothing done, where the plain map is not copied as it stands or
    // something drawn has no bounds.
    bool composeInBands(const DrawnMap& now);

    std::optional<DrawnMap> drawn; // none: the next composition is whole
    // Per artwork (the three small scales and the full size), what the zones
    // painted on the last template made from it.
    std::array<ZoneTemplate::Painted, 4> templatePainted;
    std::vector<Unit*> toDraw;     // the units of the composition under way
};
