#pragma once
// The zone template: the artwork of the current scale with every zone's
// pixels in its identification colour RGB(ID, 255, 255), as each zone's
// changeColor(…, true) in turn paints it. What the zones painted is kept,
// row by row, with what it was painted from, so that the same template is
// put together again in one pass with the artwork's copy instead of being
// filled anew.
#include "core/FloodFill.h"
#include "world/MapZone.h"

#include <QImage>
#include <QRgb>
#include <QVector>
#include <algorithm>
#include <memory>
#include <vector>

namespace ZoneTemplate {

// One step of a zone's painting (a fill from a seed, or the pixels of a
// rectangle that have a colour): the colour, without alpha, and the runs it
// painted.
struct Step {
    QRgb paint = 0;
    std::vector<FloodFill::Run> painted;
};

// What a template is painted from: the artwork (its pictures' cache keys,
// which change with any change of their pixels) and its size, and what each
// zone reads. The same source, the same template.
struct Source {
    std::vector<qint64> artwork;
    QSize size;
    std::vector<MapZone::TemplateInputs> zones;
    bool operator==(const Source&) const = default;
};
Source sourceOf(const std::vector<qint64>& artwork, QSize size, const QVector<std::shared_ptr<MapZone>>& zones);

// What the zones painted over the artwork: on each row, runs of one colour
// from left to right, none over another.
class Painted {
public:
    const Source& source() const { return from; }
    bool empty() const { return rowStart.empty(); }
    int height() const { return int(rowStart.size()) - 1; }
    // Paints row y's runs over a row that holds the artwork's.
    void paintRow(int y, QRgb* row) const {
        for (int i = rowStart[size_t(y)]; i < rowStart[size_t(y) + 1]; ++i) {
            const Run& r = runs[size_t(i)];
            std::fill(row + r.left, row + r.right + 1, r.colour);
        }
    }
    // Calls f(left, right, colour) for each of row y's runs, left to right.
    template <class F>
    void forEachRun(int y, F f) const {
        for (int i = rowStart[size_t(y)]; i < rowStart[size_t(y) + 1]; ++i) f(runs[size_t(i)].left, runs[size_t(i)].right, runs[size_t(i)].colour);
    }
    // Every colour the runs paint, each once.
    std::vector<QRgb> colours() const;
    // Row y of the template: the artwork's row with the runs over it.
    void composeRow(int y, const QRgb* artwork, QRgb* row, int width) const {
        int x = 0;
        for (int i = rowStart[size_t(y)]; i < rowStart[size_t(y) + 1]; ++i) {
            const Run& r = runs[size_t(i)];
            std::copy(artwork + x, artwork + r.left, row + x);
            std::fill(row + r.left, row + r.right + 1, r.colour);
            x = r.right + 1;
        }
        std::copy(artwork + x, artwork + width, row + x);
    }

private:
    friend void paint(QImage&, const QVector<std::shared_ptr<MapZone>>&, Painted*, Source);
    struct Run {
        int left, right;
        QRgb colour;
    };
    Source from;
    std::vector<int> rowStart; // row y's runs: rowStart[y] up to rowStart[y + 1]
    std::vector<Run> runs;
};

// Paints the zones one after another into templ, which holds the artwork
// of the current scale; what they painted goes into `into`, from `source`,
// when given.
void paint(QImage& templ, const QVector<std::shared_ptr<MapZone>>& zones, Painted* into = nullptr, Source source = {});

} // namespace ZoneTemplate
