#pragma once
// The files the map maker writes into the resources folder.
#include "PieceSizes.h"
#include "Raster.h"

#include <QDir>

// Base-map colours of what is no zone.
inline constexpr QRgb landLineColor = 0x2A2420;
inline constexpr QRgb coastLineColor = 0x14263A;
inline constexpr QRgb seaLineColor = 0x6CB2FE;
inline constexpr QRgb unclaimedLandColor = 0xA59E85;
inline constexpr QRgb lakeColor = 0x3D8FEA;
inline constexpr QRgb iceColor = 0xE4ECF0;

void writeMapPictures(const TerritoryFile& t, QVector<ScaleMap>& scales, const QDir& out);
void writeMapData(const TerritoryFile& t, const QVector<ScaleMap>& scales, const Adjacency& adj, const QString& path);
void writeLabelData(const TerritoryFile& t, const QString& path);
// Places the starting pieces clear of names, symbols and each other at
// every scale (their boxes go into the scales), and gives the starting
// units' file.
QByteArray placeStartingUnits(const TerritoryFile& t, QVector<ScaleMap>& scales, const PieceSizes& pieceSizes);
void writeText(const QString& path, const QByteArray& data);
// Pictures with symbols, names, values and the starting pieces' boxes
// roughly drawn, to look at.
void writeDebugPictures(const TerritoryFile& t, const QVector<ScaleMap>& scales, const QString& folder);
// What breaks the rules of placement: a name over another zone's name,
// symbol or value or over a starting piece, or a name away from its zone.
// Empty when the map may be written.
struct PlacementProblem {
    int scale, zone;
    bool underPiece;
    QString text;
};
QVector<PlacementProblem> placementProblems(const TerritoryFile& t, const QVector<ScaleMap>& scales);
