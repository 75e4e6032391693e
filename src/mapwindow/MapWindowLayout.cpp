#include "mapwindow/MapWindowLayout.h"

#include <algorithm>

namespace {

// The panels' sizes, and the height of one row of the bottom strip with the
// room above it.
constexpr QSize symbolSize(94, 94), turnSize(94, 45), phaseSize(150, 146), moneySize(310, 146),
    chartSize(200, 146), zoomerSize(150, 37), buttonsSize(150, 57), miniSize(250, 140);
constexpr int rowStep = 156;
// The strip of one row: from the canvas's bottom to the window's.
constexpr int stripHeight = MapWindowLayout::designHeight - 338;

} // namespace

MapWindowLayout MapWindowLayout::forSize(const QSize& window) {
    MapWindowLayout l;
    const int w = std::max(window.width(), narrowestWidth);
    const int h = std::max(window.height(), lowestHeight);
    const int miniX = w - 260;
    const int start = 115 + phaseSize.width(); // the phase buttons' right edge
    const int room = miniX - 2 - start;
    // One row while every panel fits with its gaps; else the chart goes
    // below, then the slider column, then the mini map.
    const int oneRowGap = (room - moneySize.width() - chartSize.width() - zoomerSize.width()) / 4;
    const int twoRowGap = (room - moneySize.width() - zoomerSize.width()) / 3;
    const bool chartBelow = oneRowGap < leastGap;
    const bool zoomerBelow = chartBelow && twoRowGap < leastGap;
    const bool miniBelow = zoomerBelow && room - moneySize.width() < 2 * leastGap;
    l.rows = chartBelow ? 2 : 1;
    // Design tops are for the last row at the design height; the first row
    // stands a row higher when there are two.
    const int last = h - designHeight;
    const int first = last - (l.rows - 1) * rowStep;

    l.mapCanvas = QRect(10, 10, w - 20, h - 10 - stripHeight - (l.rows - 1) * rowStep);
    l.symbolCanv = QRect(QPoint(8, 347 + first), symbolSize);
    l.turnCanv = QRect(QPoint(8, 447 + first), turnSize);
    l.turnPhaseCanvas = QRect(QPoint(115, 346 + first), phaseSize);
    l.miniCanvas = QRect(QPoint(miniX, 350 + (miniBelow ? last : first)), miniSize);
    if (!chartBelow) {
        l.moneySpendCanvas = QRect(QPoint(start + oneRowGap, 346 + first), moneySize);
        l.productionChart = QRect(QPoint(l.moneySpendCanvas.right() + 1 + oneRowGap, 346 + first), chartSize);
        l.mapZoomer = QRect(QPoint(l.productionChart.right() + 1 + oneRowGap, 438 + first), zoomerSize);
    } else if (!zoomerBelow) {
        l.moneySpendCanvas = QRect(QPoint(start + twoRowGap, 346 + first), moneySize);
        l.mapZoomer = QRect(QPoint(l.moneySpendCanvas.right() + 1 + twoRowGap, 438 + first), zoomerSize);
        l.productionChart = QRect(QPoint(l.moneySpendCanvas.left(), 346 + last), chartSize);
    } else {
        const int gap = miniBelow ? leastGap : (room - moneySize.width()) / 2;
        l.moneySpendCanvas = QRect(QPoint(start + gap, 346 + first), moneySize);
        // Below, from the phase buttons' left edge when the mini map is there
        // too, else under the purchase panel.
        const int below = miniBelow ? 115 : l.moneySpendCanvas.left();
        l.productionChart = QRect(QPoint(below, 346 + last), chartSize);
        l.mapZoomer = QRect(QPoint(l.productionChart.right() + 1 + 3 * leastGap, 438 + last), zoomerSize);
    }
    l.buttonCanvas = QRect(QPoint(l.mapZoomer.left(), l.mapZoomer.top() - 75), buttonsSize);
    return l;
}
