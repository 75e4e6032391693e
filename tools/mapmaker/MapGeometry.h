#pragma once
// The world as the board draws it. Like a board game's map it is drawn out of
// proportion: longitudes and latitudes are each spread by a smooth density
// (a Miller projection's in latitude) that is about twice as high over
// Europe, the Mediterranean and the Middle East and lower over the open
// Pacific and the far north and south, integrated to positions. Each axis is
// warped on its own and its density is positive everywhere, so the warp is
// monotonic: coastlines bend but never fold or tear. The wrap line lies in
// the Pacific, and each of the four map scales has its seam offset.
#include <QPointF>
#include <algorithm>
#include <array>
#include <cmath>

namespace MapGeometry {

inline constexpr double westLongitude = -169.0; // the wrap line, in the Bering Strait
inline constexpr double northLatitude = 76.0;
inline constexpr double southLatitude = -48.0;
inline constexpr int fullWidth = 4800;
inline constexpr int fullHeight_ = 2260;
inline constexpr double scaleFactor[4] = {0.2, 0.4, 0.6, 1.0};
// The east edge of each picture continues its west edge this many pixels lower.
inline constexpr int seamOffset[4] = {1, 2, 4, 6};

namespace detail {

inline double smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
// 1 on [a, b], 0 beyond `ramp` degrees outside it, smooth in between.
inline double plateau(double v, double a, double b, double ramp) {
    return smoothstep((v - (a - ramp)) / ramp) * (1 - smoothstep((v - b) / ramp));
}

// The density of longitude is 1 + the sum of each crowded region's
// strength(lat) * bump(lon), less the open Pacific's: a region's longitudes
// are spread at its own latitudes only (Europe's at Europe's, so Africa keeps
// its shape), and the open Pacific is drawn in at every latitude. Each row of
// the map still spans the whole width, and a row's positions grow with
// longitude, so no row folds.
inline double periodicPlateau(double lon, double a, double b, double ramp) {
    double e = 0;
    for (double k : {-360.0, 0.0, 360.0}) e = std::max(e, plateau(lon + k, a, b, ramp));
    return e;
}
inline double europeLon(double lon) { return periodicPlateau(lon, -12, 52, 14); }
inline double europeStrength(double lat) { return 1.0 + 0.5 * plateau(lat, 34, 70, 40) + 0.55 * plateau(lat, 40, 68, 10); }
// South-east Asia and the Indies: many small zones close together.
inline double indiesLon(double lon) { return periodicPlateau(lon, 94, 130, 10); }
inline double indiesStrength(double) { return 0.9; }
inline double pacificLon(double lon) { return periodicPlateau(lon, 176, 238, 14); }
inline constexpr double pacificDrawIn = 0.4;

// Relative height of a degree of latitude: Miller's, spread over Europe's
// latitudes and a little over the Indies', and drawn in over the Arctic and
// the southern oceans.
inline double latDensity(double lat) {
    const double phi = lat * M_PI / 180.0;
    const double miller = 1.0 / std::cos(0.8 * phi); // d/dphi of Miller's y
    const double europe = plateau(lat, 34, 68, 10);
    const double arctic = smoothstep((lat - 68) / 8);
    const double indies = plateau(lat, -10, 22, 8);
    const double south = 1 - smoothstep((lat + 44) / 16);
    return miller * (1.0 + 0.7 * europe + 0.3 * indies - 0.3 * arctic - 0.25 * south);
}

// A cumulative table of a density, sampled every `step` degrees from `from`;
// positions between samples are interpolated linearly, which keeps them
// monotonic.
template <int N>
struct Cumulative {
    double from, step;
    std::array<double, N + 1> at{};
    template <class F>
    Cumulative(double from_, double span, F density) : from(from_), step(span / N) {
        for (int i = 0; i < N; ++i) {
            const double a = from + i * step;
            // Simpson's rule on each step.
            at[i + 1] = at[i] + step / 6 * (density(a) + 4 * density(a + step / 2) + density(a + step));
        }
    }
    double operator()(double v) const {
        const double t = std::clamp((v - from) / step, 0.0, double(N));
        const int i = std::min(int(t), N - 1);
        return at[i] + (at[i + 1] - at[i]) * (t - i);
    }
    double total() const { return at[N]; }
};

inline const Cumulative<7200>& europeTable() {
    static const Cumulative<7200> t(westLongitude, 360.0, europeLon);
    return t;
}
inline const Cumulative<7200>& indiesTable() {
    static const Cumulative<7200> t(westLongitude, 360.0, indiesLon);
    return t;
}
inline const Cumulative<7200>& pacificTable() {
    static const Cumulative<7200> t(westLongitude, 360.0, pacificLon);
    return t;
}
// The share of a row's width west of a longitude (0 at the wrap line).
inline double rowShare(double lon, double lat) {
    const double a = europeStrength(lat), b = indiesStrength(lat);
    const auto& e = europeTable();
    const auto& i = indiesTable();
    const auto& p = pacificTable();
    const double u = lon - westLongitude;
    return (u + a * e(lon) + b * i(lon) - pacificDrawIn * p(lon)) /
           (360.0 + a * e.total() + b * i.total() - pacificDrawIn * p.total());
}
inline const Cumulative<4960>& latTable() {
    static const Cumulative<4960> t(southLatitude, northLatitude - southLatitude, latDensity);
    return t;
}

} // namespace detail

inline int fullHeight() { return fullHeight_; }
inline int width(int scale) { return int(std::lround(fullWidth * scaleFactor[scale])); }
inline int height(int scale) { return int(std::lround(fullHeight() * scaleFactor[scale])); }

// Unsheared full-size pixel of a longitude and latitude. Longitudes outside
// the map's span continue it periodically, so shapes that cross the wrap line
// can be drawn at both edges.
inline QPointF project(double lon, double lat) {
    const double turns = std::floor((lon - westLongitude) / 360.0);
    const double px = (turns + detail::rowShare(lon - 360.0 * turns, std::clamp(lat, southLatitude, northLatitude))) * fullWidth;
    const auto& y = detail::latTable();
    // Beyond the map's north and south edges latitudes go on at the edge's
    // own density, so shapes that reach past them are cut, not squeezed.
    double py;
    if (lat > northLatitude)
        py = -(lat - northLatitude) * detail::latDensity(northLatitude);
    else if (lat < southLatitude)
        py = y.total() + (southLatitude - lat) * detail::latDensity(southLatitude);
    else
        py = y.total() - y(lat);
    return {px, py * fullHeight() / y.total()};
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
