#pragma once
// The size a piece is drawn at on each map scale: the small pictures at
// 20 %, the large ones above. Read from the art maker's pictures, so the map
// maker makes room for pieces exactly as big as the game draws them.
#include "TerritoryFile.h"

#include <QDir>
#include <QSize>

class PieceSizes {
public:
    // Reads them from the resources folder; throws std::runtime_error.
    explicit PieceSizes(const QDir& resources);
    // Unit types 0..8, and 9 for an industrial complex.
    QSize of(int type, int scale) const;
    // Room a zone's starting pieces need on a scale, each with a small gap.
    int roomFor(const ZoneSpec& z, int scale) const;

private:
    QSize sizes[10][2];
};
