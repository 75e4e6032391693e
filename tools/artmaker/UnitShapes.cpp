// The silhouettes of the pieces, in unit coordinates. Side views face east
// (bow or muzzle to the right); plan views face north. Kept bold and simple:
// on the smallest map an infantry is 20 pixels wide.
#include "ArtMaker.h"

#include <QLineF>
#include <cmath>

namespace Art {

QPainterPath poly(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

QPainterPath rect(double x0, double y0, double x1, double y1) {
    QPainterPath path;
    path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath ellipse(double x0, double y0, double x1, double y1) {
    QPainterPath path;
    path.addEllipse(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath roundRect(double x0, double y0, double x1, double y1, double rx, double ry) {
    // Rounded corners built by hand: addRoundedRect takes one radius in
    // absolute units, and unit shapes are stretched unevenly.
    QPainterPath path;
    path.moveTo(x0 + rx, y0);
    path.lineTo(x1 - rx, y0);
    path.quadTo(x1, y0, x1, y0 + ry);
    path.lineTo(x1, y1 - ry);
    path.quadTo(x1, y1, x1 - rx, y1);
    path.lineTo(x0 + rx, y1);
    path.quadTo(x0, y1, x0, y1 - ry);
    path.lineTo(x0, y0 + ry);
    path.quadTo(x0, y0, x0 + rx, y0);
    path.closeSubpath();
    return path;
}

namespace {

// A straight bar of the given thickness from one point to another.
QPainterPath bar(double x0, double y0, double x1, double y1, double w) {
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double nx = -dy / len * w / 2, ny = dx / len * w / 2;
    return poly({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}});
}

// The dome of a helmet: a half ellipse over a brim line.
QPainterPath helmet(double x0, double y0, double x1, double y1, double brimLeft, double brimRight) {
    QPainterPath path;
    path.moveTo(brimLeft, y1);
    path.lineTo(x0, y1);
    path.arcTo(QRectF(QPointF(x0, y0), QPointF(x1, y1 + (y1 - y0))), 180, -180);
    path.lineTo(brimRight, y1);
    path.lineTo(brimRight, y1 + 0.03);
    path.lineTo(brimLeft, y1 + 0.03);
    path.closeSubpath();
    return path;
}

} // namespace

Shape infantrySide() {
    // Advancing, leaning into the stride, rifle levelled forward. The muzzle
    // stays clear of the top corners, where the count badge takes its colour.
    return {
        {helmet(0.46, 0.03, 0.76, 0.15, 0.42, 0.82), Role::Body},
        {rect(0.54, 0.17, 0.69, 0.27), Role::Body},                                           // face
        {poly({{0.49, 0.25}, {0.69, 0.25}, {0.60, 0.58}, {0.40, 0.58}}), Role::Body},         // tunic, leaning
        {roundRect(0.36, 0.29, 0.50, 0.48, 0.04, 0.04), Role::Body},                          // small pack
        {poly({{0.40, 0.54}, {0.55, 0.56}, {0.32, 0.90}, {0.19, 0.87}}), Role::Body},         // back leg
        {poly({{0.47, 0.55}, {0.62, 0.52}, {0.82, 0.69}, {0.71, 0.76}}), Role::Body},         // thigh
        {poly({{0.71, 0.68}, {0.83, 0.68}, {0.82, 0.90}, {0.70, 0.90}}), Role::Body},         // shin
        {poly({{0.12, 0.85}, {0.33, 0.88}, {0.32, 0.97}, {0.10, 0.95}}), Role::Dark},         // boots
        {poly({{0.68, 0.88}, {0.91, 0.88}, {0.93, 0.97}, {0.68, 0.97}}), Role::Dark},
        {bar(0.40, 0.64, 0.98, 0.33, 0.075), Role::Dark},                                     // rifle
        {bar(0.63, 0.31, 0.80, 0.49, 0.10), Role::Body},                                      // arms
        {bar(0.52, 0.32, 0.56, 0.57, 0.09), Role::Body},
        {rect(0.41, 0.51, 0.62, 0.55), Role::Detail},                                         // belt
        {poly({{0.52, 0.06}, {0.64, 0.05}, {0.60, 0.10}, {0.52, 0.11}}), Role::Light},        // helmet shine
    };
}

Shape tankSide() {
    Shape shape = {
        {roundRect(0.03, 0.60, 0.95, 0.98, 0.08, 0.18), Role::Dark},                          // tracks
        {poly({{0.04, 0.64}, {0.10, 0.40}, {0.86, 0.40}, {0.98, 0.64}}), Role::Body},         // hull
        {poly({{0.26, 0.41}, {0.31, 0.14}, {0.62, 0.10}, {0.71, 0.20}, {0.72, 0.41}}), Role::Body}, // turret
        {rect(0.68, 0.28, 0.99, 0.38), Role::Body},                                           // gun
        {rect(0.37, 0.03, 0.50, 0.13), Role::Body},                                           // cupola
        {rect(0.10, 0.52, 0.88, 0.56), Role::Detail},
        {poly({{0.34, 0.17}, {0.58, 0.14}, {0.60, 0.19}, {0.34, 0.22}}), Role::Light},
    };
    for (int i = 0; i < 5; ++i) {
        const double x = 0.14 + i * 0.165;
        shape.push_back({ellipse(x - 0.065, 0.68, x + 0.065, 0.92), Role::Light});
    }
    return shape;
}

Shape fighterPlan() {
    return {
        {ellipse(0.0, 0.31, 1.0, 0.55), Role::Body},                                          // elliptic wing
        {ellipse(0.41, 0.02, 0.59, 0.80), Role::Body},                                        // fuselage
        {poly({{0.44, 0.62}, {0.56, 0.62}, {0.53, 0.99}, {0.47, 0.99}}), Role::Body},         // tail cone
        {ellipse(0.25, 0.83, 0.75, 0.97), Role::Body},                                        // tailplane
        {rect(0.33, 0.00, 0.67, 0.035), Role::Dark},                                          // propeller
        {ellipse(0.45, 0.24, 0.55, 0.40), Role::Detail},                                      // canopy
        {ellipse(0.10, 0.38, 0.24, 0.47), Role::Light},                                       // wing markings
        {ellipse(0.76, 0.38, 0.90, 0.47), Role::Light},
    };
}

Shape bomberPlan() {
    Shape shape = {
        {poly({{0.0, 0.40}, {0.46, 0.30}, {0.54, 0.30}, {1.0, 0.40}, {1.0, 0.47}, {0.54, 0.51}, {0.46, 0.51},
               {0.0, 0.47}}),
         Role::Body},                                                                          // wing
        {ellipse(0.43, 0.0, 0.57, 0.86), Role::Body},                                         // fuselage
        {poly({{0.45, 0.70}, {0.55, 0.70}, {0.53, 0.99}, {0.47, 0.99}}), Role::Body},
        {poly({{0.28, 0.86}, {0.72, 0.86}, {0.70, 0.96}, {0.30, 0.96}}), Role::Body},         // tailplane
        {ellipse(0.46, 0.05, 0.54, 0.16), Role::Detail},                                      // nose glazing
        {rect(0.47, 0.30, 0.53, 0.70), Role::Light},
    };
    for (double x : {0.17, 0.32, 0.68, 0.83})
        shape.push_back({roundRect(x - 0.035, 0.24, x + 0.035, 0.46, 0.03, 0.03), Role::Dark}); // engines
    return shape;
}

Shape submarineSide() {
    return {
        {poly({{0.0, 0.66}, {0.05, 0.52}, {0.88, 0.50}, {1.0, 0.64}, {0.92, 0.86}, {0.06, 0.86}}), Role::Body},
        {poly({{0.39, 0.52}, {0.43, 0.14}, {0.59, 0.14}, {0.63, 0.52}}), Role::Body},          // tower
        {rect(0.49, 0.0, 0.52, 0.16), Role::Dark},                                             // periscope
        {bar(0.68, 0.49, 0.76, 0.36, 0.05), Role::Dark},                                       // deck gun
        {rect(0.05, 0.76, 0.94, 0.86), Role::Detail},
        {rect(0.45, 0.20, 0.57, 0.28), Role::Light},
    };
}

Shape submarinePlan() {
    return {
        {poly({{0.5, 0.0}, {0.80, 0.12}, {0.95, 0.35}, {0.92, 0.80}, {0.5, 1.0}, {0.08, 0.80}, {0.05, 0.35},
               {0.20, 0.12}}),
         Role::Body},
        {roundRect(0.28, 0.36, 0.72, 0.56, 0.1, 0.03), Role::Detail},                          // tower
    };
}

Shape transportSide() {
    // The lower hull is the open hold where the cargo's small icons are drawn;
    // bridge and funnel aft, two cargo masts forward.
    return {
        {poly({{0.0, 0.50}, {0.95, 0.42}, {1.0, 0.42}, {0.92, 0.98}, {0.07, 0.98}, {0.02, 0.72}}), Role::Body},
        {poly({{0.05, 0.50}, {0.06, 0.22}, {0.27, 0.22}, {0.28, 0.48}}), Role::Body},          // bridge aft
        {rect(0.11, 0.03, 0.20, 0.23), Role::Body},                                            // funnel
        {rect(0.11, 0.03, 0.20, 0.08), Role::Dark},
        {rect(0.48, 0.06, 0.51, 0.47), Role::Dark},                                            // masts
        {rect(0.42, 0.14, 0.57, 0.17), Role::Dark},
        {rect(0.76, 0.08, 0.79, 0.45), Role::Dark},
        {rect(0.70, 0.16, 0.85, 0.19), Role::Dark},
        {rect(0.08, 0.29, 0.26, 0.35), Role::Detail},                                          // windows
        {rect(0.26, 0.60, 0.86, 0.91), Role::Light},                                           // hold
        {rect(0.04, 0.91, 0.93, 0.98), Role::Detail},                                          // waterline
    };
}

Shape transportPlan() {
    return {
        {poly({{0.5, 0.0}, {0.80, 0.07}, {0.92, 0.20}, {0.92, 0.92}, {0.80, 1.0}, {0.20, 1.0}, {0.08, 0.92},
               {0.08, 0.20}, {0.20, 0.07}}),
         Role::Body},
        {rect(0.28, 0.17, 0.72, 0.29), Role::Detail},                                          // hatches
        {rect(0.28, 0.34, 0.72, 0.46), Role::Detail},
        {rect(0.28, 0.51, 0.72, 0.63), Role::Detail},
        {rect(0.16, 0.70, 0.84, 0.90), Role::Light},                                           // bridge
        {ellipse(0.38, 0.74, 0.62, 0.86), Role::Dark},                                         // funnel
    };
}

Shape battleshipSide() {
    // Two turrets fore and aft, the after ones of each pair raised, a stepped
    // bridge tower and one funnel.
    return {
        {poly({{0.0, 0.60}, {0.86, 0.58}, {1.0, 0.46}, {0.94, 0.96}, {0.06, 0.96}, {0.01, 0.72}}), Role::Body},
        {rect(0.31, 0.40, 0.69, 0.59), Role::Body},                                            // citadel
        {poly({{0.45, 0.41}, {0.47, 0.14}, {0.55, 0.14}, {0.57, 0.41}}), Role::Body},          // tower
        {rect(0.50, 0.0, 0.52, 0.15), Role::Dark},                                             // mast
        {poly({{0.36, 0.41}, {0.37, 0.20}, {0.43, 0.20}, {0.43, 0.41}}), Role::Body},          // funnel
        {rect(0.37, 0.20, 0.43, 0.25), Role::Dark},
        {poly({{0.67, 0.59}, {0.68, 0.47}, {0.76, 0.47}, {0.78, 0.59}}), Role::Body},          // turrets
        {poly({{0.57, 0.46}, {0.58, 0.34}, {0.66, 0.34}, {0.68, 0.46}}), Role::Body},
        {poly({{0.22, 0.59}, {0.24, 0.47}, {0.32, 0.47}, {0.33, 0.59}}), Role::Body},
        {poly({{0.32, 0.46}, {0.34, 0.34}, {0.42, 0.34}, {0.43, 0.46}}), Role::Body},
        {rect(0.76, 0.49, 0.92, 0.54), Role::Dark},                                            // guns
        {rect(0.66, 0.36, 0.80, 0.41), Role::Dark},
        {rect(0.08, 0.49, 0.23, 0.54), Role::Dark},
        {rect(0.20, 0.36, 0.33, 0.41), Role::Dark},
        {rect(0.06, 0.86, 0.93, 0.96), Role::Detail},                                          // boot-topping
        {rect(0.47, 0.20, 0.55, 0.26), Role::Light},
    };
}

Shape battleshipPlan() {
    Shape shape = {
        {poly({{0.5, 0.0}, {0.82, 0.14}, {0.95, 0.40}, {0.93, 0.80}, {0.72, 0.98}, {0.28, 0.98}, {0.07, 0.80},
               {0.05, 0.40}, {0.18, 0.14}}),
         Role::Body},
        {roundRect(0.28, 0.42, 0.72, 0.60, 0.08, 0.02), Role::Detail},                        // superstructure
        {ellipse(0.38, 0.46, 0.62, 0.54), Role::Light},
    };
    for (double y : {0.19, 0.30, 0.70, 0.81}) {
        const bool fore = y < 0.5;
        shape.push_back({ellipse(0.30, y - 0.045, 0.70, y + 0.045), Role::Light});
        shape.push_back({fore ? rect(0.44, y - 0.10, 0.56, y) : rect(0.44, y, 0.56, y + 0.10), Role::Dark});
    }
    return shape;
}

Shape carrierPlan() {
    // A dark flight deck inside a hull of the power's colour, so that the
    // fighters parked on it stand out from the ship.
    Shape shape = {
        {poly({{0.28, 0.0}, {0.72, 0.0}, {0.90, 0.07}, {0.90, 1.0}, {0.06, 1.0}, {0.06, 0.07}}), Role::Body},
        {roundRect(0.86, 0.40, 1.0, 0.60, 0.05, 0.02), Role::Body},                           // island
        {rect(0.89, 0.46, 0.98, 0.52), Role::Dark},                                           // funnel
        {poly({{0.30, 0.035}, {0.70, 0.035}, {0.80, 0.08}, {0.80, 0.97}, {0.16, 0.97}, {0.16, 0.08}}), Role::Detail},
    };
    for (int i = 0; i < 8; ++i) {
        const double y = 0.06 + i * 0.115;
        shape.push_back({rect(0.46, y, 0.50, y + 0.055), Role::Light});                      // centre line
    }
    return shape;
}

Shape aaGunSide() {
    return {
        {poly({{0.02, 0.90}, {0.98, 0.90}, {0.98, 0.98}, {0.02, 0.98}}), Role::Dark},         // outriggers
        {poly({{0.24, 0.91}, {0.32, 0.70}, {0.68, 0.70}, {0.76, 0.91}}), Role::Body},         // mount
        {ellipse(0.32, 0.48, 0.66, 0.80), Role::Body},                                        // cradle
        {bar(0.46, 0.66, 0.94, 0.06, 0.10), Role::Body},                                      // twin barrels
        {bar(0.56, 0.70, 1.00, 0.14, 0.08), Role::Body},
        {bar(0.86, 0.16, 0.95, 0.05, 0.13), Role::Dark},                                      // muzzles
        {bar(0.93, 0.23, 1.00, 0.14, 0.11), Role::Dark},
        {poly({{0.24, 0.40}, {0.42, 0.34}, {0.48, 0.70}, {0.26, 0.74}}), Role::Body},         // shield
        {poly({{0.29, 0.46}, {0.39, 0.43}, {0.42, 0.62}, {0.31, 0.65}}), Role::Light},
    };
}

} // namespace Art
