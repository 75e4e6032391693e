#pragma once
// A picture of a few flat colours kept as runs: on each row, from left to
// right, so many pixels of one colour. The map artwork is millions of pixels
// in a dozen colours and some tens of runs a row, so it takes a few hundred
// kilobytes this way instead of megabytes, and its rows are laid out again
// as quickly as they are copied. Copies share the runs, as pictures share
// their pixels.
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <memory>
#include <span>
#include <vector>

class ColourRuns {
public:
    struct Run {
        quint16 colour; // its index in colours()
        quint16 length; // pixels, at least one: a longer run goes on in the next
    };
    static constexpr qsizetype mostColours = 65536;

    ColourRuns() = default;
    // The runs of any picture, every colour exact; alpha is kept, and a
    // picture without alpha gives opaque colours. A null picture, or one of
    // more than mostColours colours, gives null.
    static ColourRuns of(const QImage& picture);

    bool isNull() const { return !d; }
    QSize size() const { return d ? d->size : QSize(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    // Every colour of the picture once, in the order met.
    const QList<QRgb>& colours() const;
    // Row y's runs, their lengths adding up to the width; none off the picture.
    std::span<const Run> row(int y) const;
    // Names these runs, as a picture's cache key names its pixels.
    qint64 cacheKey() const { return d ? d->key : 0; }
    // The memory the runs hold.
    qsizetype bytes() const;

    // The picture again: one byte a pixel with a table of the colours when
    // they are 256 at most, full colour otherwise.
    QImage toImage() const;

private:
    struct Data {
        QSize size;
        QList<QRgb> colours;
        std::vector<quint32> rowStart; // row y's runs are runs[rowStart[y]] up to runs[rowStart[y + 1]]
        std::vector<Run> runs;
        qint64 key = 0;
    };
    std::shared_ptr<const Data> d;
};
