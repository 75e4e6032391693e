#pragma once
// The board as rasters of zone labels: one at full size in plain map
// coordinates, then one per map scale with borders, base points, name
// offsets and the alternate rectangles that reach split zones.
#include "PieceSizes.h"
#include "TerritoryFile.h"
#include "TopoJson.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QVector>
#include <cstdint>

// The game draws names and map labels in its content font, "Times" unless
// the player picks another: Liberation Serif on the machines it runs on.
inline constexpr const char* mapFontFamily = "Liberation Serif";
// Pixel sizes of the ocean names and canal labels at each scale, as drawn.
inline constexpr int oceanLabelSize[4] = {18, 24, 24, 36};
inline constexpr int canalLabelSize[4] = {5, 9, 9, 9};

// Pixel labels: a zone ID (0..255) or one of these.
inline constexpr uint16_t noLabel = 0xFFFF;
inline constexpr uint16_t unclaimedLand = 0xFFF0; // land of no zone
inline constexpr uint16_t lake = 0xFFF1;          // water of no zone
inline constexpr uint16_t iceLabel = 0xFFF2;
// Land cut off from a zone: drawn in a shade of the zone's colour but no part
// of the zone.
inline constexpr uint16_t isletFlag = 0x8000;
inline constexpr uint16_t isletOf(int zone) { return uint16_t(isletFlag | zone); }
inline bool isIslet(uint16_t label) { return label >= isletFlag && label < unclaimedLand; }

// Border kinds.
enum BorderKind : uint8_t { noBorder = 0, landLine = 1, coastLine = 2, seaLine = 3 };

struct GeoRaster {
    int width = 0, height = 0;
    QVector<uint16_t> label;
};

struct ZonePlace {
    QPoint base;        // base point: the seed of the fill and the symbol's centre
    QPoint offset;      // from the base point to the name anchor
    bool hasAlt = false;
    QRect alt;          // width 0: a second seed at its top-left
};

struct ScaleMap {
    int scale = 0, width = 0, height = 0;
    QVector<uint16_t> label;
    QVector<uint8_t> border;
    QVector<float> dist; // to the nearest border or picture edge
    QVector<ZonePlace> zones;
    QImage plain;
    QVector<QRectF> pieceBoxes; // where the starting pieces are drawn
    QVector<int> pieceZones;    // and the zone each stands in
    // Each pixel's land zone: its own, or over water the nearest one (by
    // steps across the water); noLabel where no land is reached.
    QVector<uint16_t> nearLand;

    int index(int x, int y) const { return y * width + x; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // A pixel of the zone's flat area (not a border).
    bool interiorOf(int x, int y, int zone) const {
        return inside(x, y) && border[index(x, y)] == noBorder && label[index(x, y)] == zone;
    }
};

struct Adjacency {
    QVector<QSet<int>> neighbours;
};

GeoRaster buildGeoRaster(const TerritoryFile& t, const QHash<QString, QVector<Ring>>& countries);
// Names and symbols leave a zone room for its starting pieces where they can.
ScaleMap buildScale(const TerritoryFile& t, const GeoRaster& geo, const PieceSizes& pieces, int scale);
Adjacency findNeighbours(const TerritoryFile& t, const ScaleMap& full);

// The colour a zone has in the pictures: its starting owner's, or the sea's.
QRgb zoneColor(const ZoneSpec& z);
// Where a land zone's symbol, name lines and I.P.C. circle are drawn.
QVector<QRect> zoneIdentifierBoxes(const ZoneSpec& z, int scale, QPoint base, QPoint offset);
// Whether a zone's name, symbol and value are held to the placement rules at
// a scale: at every scale from 40 % up; at 20 % for the capitals' zones and
// zones with room for three times what they show.
bool heldToRules(const ZoneSpec& z, const ScaleMap& m, const QVector<QRect>& boxes);
// Places the names of these zones again, clear of the starting pieces too.
void placeNamesClearOfPieces(const TerritoryFile& t, ScaleMap& m, const PieceSizes& pieces, const QSet<int>& zones);
// Whether a zone's name may stand where its centre is: in the zone, or over
// water nearer to the zone than to any other land.
bool nameMayStand(const ScaleMap& m, int zone, QPoint centre);
// Where the ocean names and canal labels are drawn.
QVector<QRect> freeLabelBoxes(const TerritoryFile& t, int scale);
