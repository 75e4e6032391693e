/*
 * Decodes a TopoJSON topology into country outlines. The shared arcs are first rebuilt as absolute
 * lon/lat point lists. Then each geometry's rings are stitched together from arc references, keyed
 * by the geometry's properties.name.
 */
#include "TopoJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

QHash<QString, QVector<Ring>> readCountries(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot open " + path).toStdString());
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject transform = root["transform"].toObject();
    const double sx = transform["scale"].toArray()[0].toDouble();
    const double sy = transform["scale"].toArray()[1].toDouble();
    const double tx = transform["translate"].toArray()[0].toDouble();
    const double ty = transform["translate"].toArray()[1].toDouble();

    // Arcs are quantised and delta-encoded.
    QVector<Ring> arcs;
    for (const QJsonValue& a : root["arcs"].toArray()) {
        Ring ring;
        // Each position is a quantised delta from the one before: the points [100, 200] and [3,
        // -1] sum to (100, 200) and (103, 199), and each sum is then scaled and translated.
        double x = 0, y = 0;
        for (const QJsonValue& p : a.toArray()) {
            x += p.toArray()[0].toDouble();
            y += p.toArray()[1].toDouble();
            ring.append({x * sx + tx, y * sy + ty});
        }
        arcs.append(ring);
    }
    auto ringOf = [&](const QJsonArray& indices) {
        Ring ring;
        for (const QJsonValue& v : indices) {
            const int i = v.toInt();
            // A negative index ~i names arc i walked backwards, so -1 is arc 0 reversed.
            Ring arc = arcs.at(i >= 0 ? i : ~i);
            if (i < 0) std::reverse(arc.begin(), arc.end());
            // Each arc begins where the one before it ended, so its first point is dropped to
            // avoid a repeated point.
            if (!ring.isEmpty()) arc.removeFirst();
            ring += arc;
        }
        return ring;
    };

    QHash<QString, QVector<Ring>> out;
    const QJsonArray geometries = root["objects"].toObject()["countries"].toObject()["geometries"].toArray();
    for (const QJsonValue& gv : geometries) {
        const QJsonObject g = gv.toObject();
        const QString name = g["properties"].toObject()["name"].toString();
        // Geometries that share a name add to one entry; a geometry of any other type leaves an
        // empty entry.
        QVector<Ring>& rings = out[name];
        const QJsonArray arcsOfGeometry = g["arcs"].toArray();
        if (g["type"].toString() == "Polygon") {
            for (const QJsonValue& r : arcsOfGeometry) rings.append(ringOf(r.toArray()));
        } else if (g["type"].toString() == "MultiPolygon") {
            for (const QJsonValue& poly : arcsOfGeometry)
                for (const QJsonValue& r : poly.toArray()) rings.append(ringOf(r.toArray()));
        }
    }
    return out;
}
