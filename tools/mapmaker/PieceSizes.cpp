/*
 * Reads the pixel size of each piece from the pictures already written to the resources folder:
 * types 0 to 8 from their unit icons, type 9 from the complex icon. A constructor failing to read
 * any of them throws, and roomFor sums padded piece areas for a zone.
 */
#include "PieceSizes.h"

#include <QImageReader>
#include <stdexcept>

PieceSizes::PieceSizes(const QDir& resources) {
    // Every power's piece of a type has the same size; read facing west.
    for (int size = 0; size < 2; ++size) {
        for (int type = 0; type < 10; ++type) {
            const QString path =
                type == 9 ? resources.filePath(size == 0 ? "SmallComplexIcon.jpg" : "ComplexIcon.jpg")
                          : resources.filePath(QStringLiteral("Unit Icons/%1/%2/00.jpg").arg(type).arg(size));
            sizes[type][size] = QImageReader(path).size();
            if (!sizes[type][size].isValid()) throw std::runtime_error(("cannot read " + path).toStdString());
        }
    }
}

// Scale 0 uses the small pictures; every other scale uses the large.
QSize PieceSizes::of(int type, int scale) const { return sizes[type][scale == 0 ? 0 : 1]; }

int PieceSizes::roomFor(const ZoneSpec& z, int scale) const {
    int room = 0;
    for (const UnitGroup& g : z.units) {
        const QSize s = of(g.type, scale);
        // Each group adds its piece's area with 4 pixels of padding per axis, e.g. a small tank of
        // 20 by 13 adds 24 * 17 = 408.
        room += (s.width() + 4) * (s.height() + 4);
    }
    return room;
}
