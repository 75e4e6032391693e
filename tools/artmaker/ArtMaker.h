#pragma once
// The art maker: every picture the game loads, except the map, drawn with
// Qt's painter and written into the resources folder.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QVector>

namespace Art {

// One piece of a drawn shape, in unit coordinates (0..1 across the picture).
// Body and Dark parts make the silhouette; Detail and Light are painted inside it.
enum class Role { Body, Dark, Detail, Light };
struct Part {
    QPainterPath path;
    Role role;
};
using Shape = QVector<Part>;

// A five-pointed star, point up.
QPainterPath star(QPointF centre, double outer, double inner);

// Unit coordinate helpers (poly serves any coordinates).
QPainterPath poly(std::initializer_list<QPointF> points);
QPainterPath rect(double x0, double y0, double x1, double y1);
QPainterPath ellipse(double x0, double y0, double x1, double y1);
QPainterPath roundRect(double x0, double y0, double x1, double y1, double rx, double ry);

// The unit shapes. Side views face right (east); plan views face up (north).
Shape infantrySide();
Shape tankSide();
Shape fighterPlan();
Shape bomberPlan();
Shape submarineSide();
Shape submarinePlan();
Shape transportSide();
Shape transportPlan();
Shape battleshipSide();
Shape battleshipPlan();
Shape carrierPlan();
Shape aaGunSide();

// Colours a shape is painted in.
struct Palette {
    QColor body, dark, light, outline;
};
Palette paletteFor(QColor body);

// A shape painted into a picture of the given size: the picture (with the
// background colour wherever the shape is not) and its mask (black shows).
struct Icon {
    QImage picture;
    QImage mask;
};
// transform maps unit coordinates to pixels (it includes any turn or mirror).
Icon paintShape(const Shape& shape, QSize size, const QTransform& transform, const Palette& palette, QColor background,
                double outlineWidth);
// The whole silhouette of a shape in pixel coordinates.
QPainterPath silhouette(const Shape& shape, const QTransform& transform);
// Paints a shape directly onto a painter (posters reuse the unit shapes).
void drawShape(QPainter& p, const Shape& shape, const QTransform& transform, const Palette& palette, double outlineWidth);

// Writing: JPEG at the highest quality, so flat colours stay flat.
void saveJpeg(const QImage& image, const QString& path);
void savePng(const QImage& image, const QString& path);

// The fonts every picture uses (Debian's Liberation fonts, so text looks the
// same on every machine that regenerates the pictures).
QFont sans(double pixelSize, bool bold = true);
QFont serif(double pixelSize, bool bold = true);
QFont narrow(double pixelSize, bool bold = true);

// The makers, each writing its files under the resources folder.
void makeUnitIcons(const QDir& resources);
void makeDice(const QDir& resources);
void makeColumnLabels(const QDir& resources);
void makeBattleLabels(const QDir& resources);
void makeNationalSymbols(const QDir& resources);
void makeComplexIcons(const QDir& resources);
void makeLogos(const QDir& resources);
void makePosters(const QDir& resources);

// A national symbol at any size (posters and the contact sheet use it too).
QImage nationalSymbol(int power, int diameter);

} // namespace Art
