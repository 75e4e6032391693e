#include "core/MaskedPictures.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A picture's opaque pixels, row by row: row y's runs are
// runs[rowStart[y]] up to runs[rowStart[y + 1]].
struct Runs {
    struct Run {
        int left;
        int length;
    };
    std::vector<Run> runs;
    std::vector<int> rowStart;
    bool masked = false; // every pixel opaque or clear: the runs are the picture
};

// The map shows a few dozen unit pictures at a scale; past this many all are
// found afresh.
constexpr qsizetype mostKept = 1024;

bool keeping = true;

bool whole(qreal v) { return v == std::floor(v); }

Runs runsOf(const QImage& picture) {
    Runs r;
    r.rowStart.reserve(size_t(picture.height()) + 1);
    for (int y = 0; y < picture.height(); ++y) {
        r.rowStart.push_back(int(r.runs.size()));
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width();) {
            // Premultiplied: a clear pixel is all naught; anything else
            // neither opaque nor clear blends, and the painter draws it.
            if (row[x] == 0) {
                ++x;
                continue;
            }
            if (qAlpha(row[x]) != 255) return {};
            const int left = x;
            while (x < picture.width() && qAlpha(row[x]) == 255) ++x;
            r.runs.push_back({left, x - left});
        }
    }
    r.rowStart.push_back(int(r.runs.size()));
    r.masked = true;
    return r;
}

const Runs& keptRuns(const QImage& picture) {
    // Each thread its own: a painter and its pictures belong to one thread.
    thread_local QHash<qint64, Runs> kept;
    const qint64 key = picture.cacheKey();
    if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
    if (kept.size() >= mostKept) kept.clear();
    return *kept.insert(key, runsOf(picture));
}

// The target picture when copying runs gives the painter's pixels: a picture
// of the map's kinds, drawn on at whole pixels as the painter lays an
// opaque pixel over any other (it takes its place) and leaves a clear one
// out.
const QImage* target(const QPainter& g, const QPointF& at, const QImage& picture) {
    if (!keeping || picture.format() != QImage::Format_ARGB32_Premultiplied || picture.devicePixelRatio() != 1)
        return nullptr;
    const QPaintDevice* device = g.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* onto = static_cast<const QImage*>(device);
    if ((onto->format() != QImage::Format_RGB32 && onto->format() != QImage::Format_ARGB32_Premultiplied) ||
        onto->devicePixelRatio() != 1)
        return nullptr;
    const QTransform& moved = g.deviceTransform();
    if (moved.type() > QTransform::TxTranslate || !whole(moved.dx()) || !whole(moved.dy()) || !whole(at.x()) ||
        !whole(at.y()) || g.opacity() != 1 || g.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return onto;
}

// The clip in the picture's pixels: a rectangle of whole pixels, or the
// whole picture. False under any other clip.
bool clipOf(const QPainter& g, const QImage& onto, QRect& clip) {
    clip = onto.rect();
    if (!g.hasClipping()) return true;
    const QRegion region = g.clipRegion();
    if (region.rectCount() != 1 || QRectF(region.boundingRect()) != g.clipBoundingRect()) return false;
    const QTransform& moved = g.deviceTransform();
    clip &= region.boundingRect().translated(int(moved.dx()), int(moved.dy()));
    return true;
}

} // namespace

namespace MaskedPictures {

bool copiesRuns(const QPainter& g, const QPointF& at, const QImage& picture) {
    QRect clip;
    const QImage* onto = target(g, at, picture);
    return onto && clipOf(g, *onto, clip) && keptRuns(picture).masked;
}

void draw(QPainter& g, const QPointF& at, const QImage& picture) {
    QRect clip;
    const QImage* onto = target(g, at, picture);
    const Runs* runs = onto && clipOf(g, *onto, clip) ? &keptRuns(picture) : nullptr;
    if (!runs || !runs->masked) {
        g.drawImage(at, picture);
        return;
    }
    const QTransform& moved = g.deviceTransform();
    const QPoint corner(int(at.x() + moved.dx()), int(at.y() + moved.dy()));
    const QRect area = QRect(corner, picture.size()) & clip;
    if (area.isEmpty()) return;
    // The painter writes into this memory: it made it the picture's own when
    // it began.
    const qsizetype intoStride = onto->bytesPerLine(), fromStride = picture.bytesPerLine();
    uchar* into = const_cast<uchar*>(onto->constBits()) + area.top() * intoStride + corner.x() * 4;
    const uchar* from = picture.constBits() + (area.top() - corner.y()) * fromStride;
    const int first = area.left() - corner.x(), end = area.right() + 1 - corner.x();
    const Runs::Run* const runs0 = runs->runs.data();
    const int* rowStart = runs->rowStart.data() + (area.top() - corner.y());
    // The rows lie a whole map row apart, each on a page of its own: every
    // line the picture covers is asked for at once, so their fetches
    // overlap instead of one waiting for the other.
    for (uchar* line = into; line != into + (area.height() * intoStride); line += intoStride) {
        for (int b = first * 4; b < end * 4; b += 64) __builtin_prefetch(line + b, 1);
        __builtin_prefetch(line + end * 4 - 1, 1);
    }
    for (int y = area.top(); y <= area.bottom(); ++y, ++rowStart) {
        const auto* f = reinterpret_cast<const QRgb*>(from);
        auto* t = reinterpret_cast<QRgb*>(into);
        for (const Runs::Run* r = runs0 + rowStart[0]; r != runs0 + rowStart[1]; ++r) {
            const int left = std::max(r->left, first);
            const int right = std::min(r->left + r->length, end);
            if (left < right) std::memcpy(t + left, f + left, size_t(right - left) * sizeof(QRgb));
        }
        into += intoStride;
        from += fromStride;
    }
}

void setKept(bool kept) { keeping = kept; }

} // namespace MaskedPictures
