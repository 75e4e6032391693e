/*
 * Paints each zone into the template image and, when asked, records what was painted so that the
 * template can be rebuilt from the artwork row by row. paint collects every step's runs and groups
 * them by row with a counting pass. It then sorts each row by left edge and stores the rows in a
 * Painted with a row index. A row whose runs overlap is rebuilt from the finished template's
 * pixels. sourceOf gathers what the template depends on, and paint stores that beside the runs.
 */
#include "world/ZoneTemplate.h"

#include <algorithm>

namespace ZoneTemplate {

Source sourceOf(const std::vector<qint64>& artwork, QSize size, const QVector<std::shared_ptr<MapZone>>& zones) {
    Source source{artwork, size, {}};
    source.zones.reserve(size_t(zones.size()));
    for (const auto& zone : zones) source.zones.push_back(zone->templateInputs());
    return source;
}

std::vector<QRgb> Painted::colours() const {
    std::vector<QRgb> all;
    all.reserve(runs.size());
    for (const Run& r : runs) all.push_back(r.colour);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

void paint(QImage& templ, const QVector<std::shared_ptr<MapZone>>& zones, Painted* into, Source source) {
    // A null template paints nothing and leaves into as it was.
    if (templ.isNull()) return;
    const FloodFill::Pixels pixels = FloodFill::pixelsOf(templ);
    if (!into) {
        for (const auto& zone : zones) zone->paintTemplate(pixels, nullptr);
        return;
    }
    std::vector<Step> steps;
    for (const auto& zone : zones) zone->paintTemplate(pixels, &steps);
    // The runs by row, each row's in painting order.
    std::vector<int> start(size_t(pixels.height) + 2, 0);
    // Counting puts row y's count in start[y + 2]. The prefix sum then turns start[y + 1] into row
    // y's first slot, and filling advances it to the row's end. For rows 0 and 1 with 2 and 1
    // runs, [0,0,2,1] sums to [0,0,2,3] and filling gives [0,2,3,3], so row y spans start[y] to
    // start[y + 1].
    for (const Step& step : steps)
        for (const FloodFill::Run& r : step.painted) ++start[size_t(r.y) + 2];
    for (size_t y = 2; y < start.size(); ++y) start[y] += start[y - 1];
    std::vector<Painted::Run> byRow(size_t(start.back()));
    for (const Step& step : steps)
        for (const FloodFill::Run& r : step.painted)
            byRow[size_t(start[size_t(r.y) + 1]++)] = {r.left, r.right, step.paint | 0xFF000000u};
    // Each row's runs from left to right. Where runs overlap (a pixel
    // painted twice keeps its last colour) the row is read back from the
    // template, which holds the colours as they ended.
    Painted& out = *into;
    out.runs.clear();
    out.runs.reserve(byRow.size());
    out.rowStart.assign(size_t(pixels.height) + 1, 0);
    for (int y = 0; y < pixels.height; ++y) {
        const auto first = byRow.begin() + start[size_t(y)], last = byRow.begin() + start[size_t(y) + 1];
        std::sort(first, last, [](const Painted::Run& a, const Painted::Run& b) { return a.left < b.left; });
        bool apart = true;
        for (auto r = first; r != last && apart; ++r) apart = r + 1 == last || r->right < (r + 1)->left;
        if (apart) {
            out.runs.insert(out.runs.end(), first, last);
        } else {
            const QRgb* row = pixels.row(y);
            // One stretch of painted pixels, split where the colour changes.
            auto stretch = [&](int from, int to) {
                for (int x = from; x <= to; ++x) {
                    if (x > from && out.runs.back().colour == row[x])
                        out.runs.back().right = x;
                    else
                        out.runs.push_back({x, x, row[x]});
                }
            };
            int from = first->left, to = first->right;
            for (auto r = first + 1; r != last; ++r) {
                // Runs that overlap or touch join one stretch. [2,5] then [6,8] make 2..8, while
                // [2,5] then [8,9] stay two stretches.
                if (r->left <= to + 1) {
                    to = std::max(to, r->right);
                    continue;
                }
                stretch(from, to);
                from = r->left;
                to = r->right;
            }
            stretch(from, to);
        }
        out.rowStart[size_t(y) + 1] = int(out.runs.size());
    }
    out.from = std::move(source);
}

} // namespace ZoneTemplate
