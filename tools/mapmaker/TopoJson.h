#pragma once
// Country outlines from a TopoJSON file (the Natural Earth countries as the
// world-atlas package ships them): name -> rings of (lon, lat).
#include <QHash>
#include <QPointF>
#include <QString>
#include <QVector>

using Ring = QVector<QPointF>;

// Every ring of a country, outer rings and holes alike: filled with the
// odd-even rule they give the country's area.
QHash<QString, QVector<Ring>> readCountries(const QString& path);
