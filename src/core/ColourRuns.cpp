/*
 * Encodes a picture as colour runs and decodes it again. of() converts to a 32-bit format, splits
 * each row into stretches of equal pixels, gives each new colour the next palette index and
 * records where each row's runs begin. row() slices a row's runs out of that table, and toImage()
 * paints them back. The encoded data is shared by copies and never changed, and each encoding gets
 * a fresh key from one counter for the whole process.
 */
#include "core/ColourRuns.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
// Atomic, so pictures encoded on different threads still get distinct keys; the first key is 1,
// which leaves 0 to the null runs.
std::atomic<qint64> lastKey{0};
const QList<QRgb> noColours;
} // namespace

ColourRuns ColourRuns::of(const QImage& picture) {
    if (picture.isNull()) return {};
    const bool opaque = !picture.hasAlphaChannel();
    const QImage full = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                            ? picture
                            : picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (full.isNull()) return {};
    auto data = std::make_shared<Data>();
    data->size = full.size();
    data->rowStart.reserve(size_t(full.height()) + 1);
    // Each colour looked up once per run of it.
    QHash<QRgb, quint16> indexOf;
    for (int y = 0; y < full.height(); ++y) {
        data->rowStart.push_back(quint32(data->runs.size()));
        const QRgb* in = reinterpret_cast<const QRgb*>(full.constScanLine(y));
        for (int x = 0; x < full.width();) {
            // Without alpha the stored top byte may hold anything, so it is forced to 255;
            // otherwise two pixels that look alike could count as two colours.
            const QRgb c = opaque ? in[x] | 0xFF000000u : in[x];
            int end = x + 1;
            while (end < full.width() && (opaque ? in[end] | 0xFF000000u : in[end]) == c) ++end;
            auto found = indexOf.constFind(c);
            if (found == indexOf.cend()) {
                // A 65537th colour could not fit a 16-bit index, so the whole encoding gives up
                // and returns null.
                if (data->colours.size() == mostColours) return {};
                found = indexOf.insert(c, quint16(data->colours.size()));
                data->colours.append(c);
            }
            // A stretch longer than 65535 pixels is split: 70000 like pixels become a run of 65535
            // and then one of 4465.
            for (; end - x > 0xFFFF; x += 0xFFFF) data->runs.push_back({*found, 0xFFFF});
            data->runs.push_back({*found, quint16(end - x)});
            x = end;
        }
    }
    // The closing entry lets row() of the last row find its end in the same way as every other
    // row.
    data->rowStart.push_back(quint32(data->runs.size()));
    data->runs.shrink_to_fit();
    data->key = ++lastKey;
    ColourRuns runs;
    runs.d = std::move(data);
    return runs;
}

const QList<QRgb>& ColourRuns::colours() const { return d ? d->colours : noColours; }

std::span<const ColourRuns::Run> ColourRuns::row(int y) const {
    if (!d || y < 0 || y >= d->size.height()) return {};
    return std::span<const Run>(d->runs.data() + d->rowStart[size_t(y)], d->rowStart[size_t(y) + 1] - d->rowStart[size_t(y)]);
}

qsizetype ColourRuns::bytes() const {
    if (!d) return 0;
    return qsizetype(sizeof(Data) + d->colours.size() * sizeof(QRgb) + d->rowStart.capacity() * sizeof(quint32) +
                     d->runs.capacity() * sizeof(Run));
}

QImage ColourRuns::toImage() const {
    if (!d) return QImage();
    const bool indexed = d->colours.size() <= 256;
    // Format_Indexed8 is chosen only up to 256 colours, so each colour index fits the one byte
    // that memset writes per pixel.
    const bool opaque = std::all_of(d->colours.begin(), d->colours.end(), [](QRgb c) { return qAlpha(c) == 255; });
    QImage picture(d->size, indexed ? QImage::Format_Indexed8 : opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (picture.isNull()) return picture;
    if (indexed) picture.setColorTable(d->colours);
    for (int y = 0; y < d->size.height(); ++y) {
        uchar* bytes = picture.scanLine(y);
        QRgb* pixels = reinterpret_cast<QRgb*>(bytes);
        int x = 0;
        for (const Run& run : row(y)) {
            if (indexed)
                std::memset(bytes + x, int(run.colour), run.length);
            else
                std::fill_n(pixels + x, run.length, d->colours[run.colour]);
            x += int(run.length);
        }
    }
    return picture;
}
