#include "core/KeptDiscs.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

struct Key {
    QSizeF size;
    QRgb fill;
    bool outlined;
    bool smooth;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) {
    return qHashMulti(seed, k.size.width(), k.size.height(), k.fill, k.outlined, k.smooth);
}

// The map shows discs of a few sizes in a few colours; past this many the
// pictures are all made afresh.
constexpr qsizetype mostKept = 256;

bool keeping = true;

void drawAfresh(QPainter& g, const QRectF& box, const QColor& fill, bool outlined) {
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    g.drawEllipse(box);
    if (!outlined) return;
    g.setBrush(Qt::NoBrush);
    g.setPen(Qt::black);
    g.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

bool whole(qreal v) { return v == std::floor(v); }

// Where the picture put down gives the pixels drawing afresh gives: an
// opaque disc covers the same parts of pixels wherever whole pixels move it,
// and over any pixel the picture's smoothed edge blends as the painter's
// does; its clear corners leave a picture of these kinds as it was. A
// smoothed outline over a smoothed fill blends twice where both edges meet,
// which one picture cannot repeat to the bit.
bool exact(const QPainter& g, const QRectF& box, const QColor& fill, bool outlined) {
    if (outlined && g.testRenderHint(QPainter::Antialiasing)) return false;
    const auto* picture = dynamic_cast<const QImage*>(g.device());
    if (!picture || (picture->format() != QImage::Format_RGB32 &&
                     picture->format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QTransform& moved = g.deviceTransform();
    return fill.alpha() == 255 && g.opacity() == 1 && g.compositionMode() == QPainter::CompositionMode_SourceOver &&
           moved.type() <= QTransform::TxTranslate && whole(moved.dx()) && whole(moved.dy()) && whole(box.x()) &&
           whole(box.y()) && whole(box.width()) && whole(box.height());
}

} // namespace

namespace KeptDiscs {

bool putDownKept(const QPainter& g, const QRectF& box, const QColor& fill, bool outlined) {
    return keeping && exact(g, box, fill, outlined);
}

void draw(QPainter& g, const QRectF& box, const QColor& fill, bool outlined) {
    if (!putDownKept(g, box, fill, outlined)) {
        g.save();
        drawAfresh(g, box, fill, outlined);
        g.restore();
        return;
    }
    // Each thread its own: a painter and its pictures belong to one thread.
    thread_local QHash<Key, QImage> kept;
    const bool smooth = g.testRenderHint(QPainter::Antialiasing);
    const Key key{box.size(), fill.rgba(), outlined, smooth};
    auto found = kept.constFind(key);
    if (found == kept.cend()) {
        if (kept.size() >= mostKept) kept.clear();
        // A pixel of room all round the box, for any edge drawn beyond it.
        QImage disc(int(box.width()) + 2, int(box.height()) + 2, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        drawAfresh(p, QRectF(QPointF(1, 1), box.size()), fill, outlined);
        p.end();
        found = kept.insert(key, disc);
    }
    g.drawImage(box.topLeft() - QPointF(1, 1), *found);
}

void setKept(bool kept) { keeping = kept; }

} // namespace KeptDiscs
