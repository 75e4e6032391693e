#include "mapwindow/MapWindowLayout.h"

#include "app/MenuBar1.h"

#include <algorithm>

namespace {

// The panels' sizes, and the height of one row of the bottom strip with the
// room above it: 4 rows, so that on the lowest screen the map under two rows
// stays as tall as the mini map that stands over its corner.
constexpr QSize symbolSize(94, 94), turnSize(94, 45), phaseSize(150, 146), moneySize(310, 146),
    chartSize(200, 146), zoomerSize(150, 37), buttonsSize(150, 57), miniSize(250, 140);
constexpr int rowStep = 150;
// The strip stands this much higher than designed, so that the lowest panels
// (designed to end at row 492) end above the menu bar's bottom band: a click
// or a hover there is the control's, never the bar's.
constexpr int designBottom = 492;
constexpr int lift = std::max(0, MenuBar1::bottomBandRows - (MapWindowLayout::designHeight - designBottom));
// The strip of one row: from the canvas's bottom to the window's.
constexpr int stripHeight = MapWindowLayout::designHeight - 338 + lift;
static_assert(MapWindowLayout::lowestHeight - 10 - stripHeight - rowStep >= miniSize.height(),
              "the mini map over the map of the lowest window");

} // namespace

MapWindowLayout MapWindowLayout::forSize(const QSize& window) {
    MapWindowLayout l;
    const int w = std::max(window.width(), narrowestWidth);
    const int h = std::max(window.height(), lowestHeight);
    const int start = 115 + phaseSize.width(); // the phase buttons' right edge
    const int miniX = w - 260;
    const int money = moneySize.width(), chart = chartSize.width(), zoomer = zoomerSize.width();
    // Everything in one row, the mini map at the right edge; else the mini
    // map over the map, then the chart too, then a second row.
    const int oneRowGap = (miniX - 2 - start - money - chart - zoomer) / 4;
    const int room = w - 10 - start;
    const int withChartGap = (room - money - chart - zoomer) / 3;
    const int withoutChartGap = (room - money - zoomer) / 2;
    l.miniOverMap = oneRowGap < leastGap;
    const bool chartOut = l.miniOverMap && withChartGap < leastGap;
    l.rows = chartOut && withoutChartGap < leastGap ? 2 : 1;
    l.chartOverMap = chartOut && l.rows == 1;
    // Design tops are for the last row at the design height, lifted; the
    // first row stands a row higher when there are two.
    const int last = h - designHeight - lift;
    const int first = last - (l.rows - 1) * rowStep;

    l.mapCanvas = QRect(10, 10, w - 20, h - 10 - stripHeight - (l.rows - 1) * rowStep);
    l.symbolCanv = QRect(QPoint(8, 347 + first), symbolSize);
    l.turnCanv = QRect(QPoint(8, 447 + first), turnSize);
    l.turnPhaseCanvas = QRect(QPoint(115, 346 + first), phaseSize);
    const QPoint mapCorner = l.mapCanvas.bottomRight();
    if (!l.miniOverMap) {
        l.miniCanvas = QRect(QPoint(miniX, 350 + first), miniSize);
        l.moneySpendCanvas = QRect(QPoint(start + oneRowGap, 346 + first), moneySize);
        l.productionChart = QRect(QPoint(l.moneySpendCanvas.right() + 1 + oneRowGap, 346 + first), chartSize);
        l.mapZoomer = QRect(QPoint(l.productionChart.right() + 1 + oneRowGap, 438 + first), zoomerSize);
    } else {
        l.miniCanvas = QRect(mapCorner - QPoint(miniSize.width() - 1, miniSize.height() - 1), miniSize);
        if (!chartOut) {
            l.moneySpendCanvas = QRect(QPoint(start + withChartGap, 346 + first), moneySize);
            l.productionChart =
                QRect(QPoint(l.moneySpendCanvas.right() + 1 + withChartGap, 346 + first), chartSize);
            l.mapZoomer = QRect(QPoint(l.productionChart.right() + 1 + withChartGap, 438 + first), zoomerSize);
        } else if (l.rows == 1) {
            l.moneySpendCanvas = QRect(QPoint(start + withoutChartGap, 346 + first), moneySize);
            l.mapZoomer = QRect(QPoint(l.moneySpendCanvas.right() + 1 + withoutChartGap, 438 + first), zoomerSize);
            l.productionChart = QRect(QPoint(l.mapCanvas.left(), mapCorner.y() - chartSize.height() + 1), chartSize);
        } else {
            // The chart and the slider column in the second row, from the
            // phase buttons' left edge.
            l.moneySpendCanvas = QRect(QPoint(start + leastGap, 346 + first), moneySize);
            l.productionChart = QRect(QPoint(115, 346 + last), chartSize);
            l.mapZoomer = QRect(QPoint(l.productionChart.right() + 1 + 3 * leastGap, 438 + last), zoomerSize);
        }
    }
    l.buttonCanvas = QRect(QPoint(l.mapZoomer.left(), l.mapZoomer.top() - 75), buttonsSize);
    return l;
}
