#pragma once
// The human-editable description of the board: zones with their owners,
// values and geography, the straits, lakes, ice, map labels and the starting
// units. See tools/territories.txt for the syntax.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

// A region of the globe in degrees: a box or a polygon. Longitudes run
// eastward from the map's west edge and may pass 180 (191 is 169 W).
struct GeoRegion {
    bool any = true; // no region given: the whole globe
    QVector<QPointF> polygon;
};

struct Take {
    QStringList countries; // "*" takes every country
    GeoRegion region;
};

struct UnitGroup {
    int owner = 0;
    int type = 0;           // UnitTypes value
    int count = 1;          // infantry and tanks: one stack of this many
    QVector<int> cargo;     // transport: unit types aboard; carrier: fighters
    int zone = -1;
};

struct ZoneSpec {
    int id = -1;
    int owner = 0;     // 0..5, 6 for the sea
    int ipc = 0;
    QString storedName; // with its capital and island marks
    QVector<Take> takes;       // land
    QVector<GeoRegion> areas;  // sea
    QVector<QPointF> dots;     // islands drawn at least this big
    QVector<UnitGroup> units;
    bool isSea() const { return owner == 6; }
    bool isIsland() const { return storedName.endsWith('*'); }
    bool isCapital() const { return storedName.startsWith('*'); }
};

struct MapLabel {
    QString text;
    QPointF lonLat;
    bool operator==(const MapLabel& o) const { return text == o.text && lonLat == o.lonLat; }
};

struct TerritoryFile {
    QVector<ZoneSpec> zones; // index = ID
    QVector<GeoRegion> lakes;   // water of no zone
    QVector<GeoRegion> inland;  // lakes cut out of the land
    QVector<GeoRegion> ice;
    QVector<QPair<int, int>> straits;
    QVector<QPair<int, int>> cuts; // drawn neighbours that are no neighbours
    QVector<MapLabel> oceanLabels; // five
    QVector<MapLabel> canalLabels; // two
};

// Reads the file; throws std::runtime_error with the line number on a fault.
TerritoryFile readTerritoryFile(const QString& path);
