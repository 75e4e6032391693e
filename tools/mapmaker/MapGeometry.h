#pragma once
// The world as the board draws it: a Miller projection with the wrap line in
// the Pacific, and the four map scales with their seam offsets.
#include <QPointF>
#include <cmath>

namespace MapGeometry {

inline constexpr double westLongitude = -169.0; // the wrap line, in the Bering Strait
inline constexpr double northLatitude = 76.0;
inline constexpr double southLatitude = -48.0;
inline constexpr int fullWidth = 4800;
inline constexpr double scaleFactor[4] = {0.2, 0.4, 0.6, 1.0};
// The east edge of each picture continues its west edge this many pixels lower.
inline constexpr int seamOffset[4] = {1, 2, 4, 6};

inline double miller(double latDeg) {
    const double phi = latDeg * M_PI / 180.0;
    return 1.25 * std::log(std::tan(M_PI / 4 + 0.4 * phi));
}

inline int fullHeight() {
    return int(std::lround((miller(northLatitude) - miller(southLatitude)) * fullWidth / (2 * M_PI)));
}
inline int width(int scale) { return int(std::lround(fullWidth * scaleFactor[scale])); }
inline int height(int scale) { return int(std::lround(fullHeight() * scaleFactor[scale])); }

// Unsheared full-size pixel of a longitude (east of the wrap line) and latitude.
inline QPointF project(double lon, double lat) {
    return {(lon - westLongitude) / 360.0 * fullWidth,
            (miller(northLatitude) - miller(lat)) * fullWidth / (2 * M_PI)};
}

// Pixel of a scale's picture; the picture is sheared so that its east edge
// meets its west edge seamOffset rows lower.
inline QPointF toScale(double lon, double lat, int scale) {
    while (lon < westLongitude) lon += 360;
    while (lon >= westLongitude + 360) lon -= 360;
    const QPointF p = project(lon, lat);
    const double f = scaleFactor[scale];
    const double x = p.x() * f;
    const double y = p.y() * f + seamOffset[scale] * (1.0 - x / width(scale));
    return {x, y};
}

} // namespace MapGeometry
