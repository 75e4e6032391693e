// The main game window's controls for every screen: inside the window, never
// over each other nor in the menu bar's bottom band, the mini map against the
// right edge.
#include "mapwindow/MapWindowLayout.h"

#include "app/MenuBar1.h"

#include <gtest/gtest.h>

TEST(MapWindowLayout, EveryScreenGetsEveryPanelInsideAndNoneOverAnother) {
    const struct {
        QSize screen;
        bool miniOverMap, chartOverMap;
        int rows;
    } cases[] = {{{1920, 1080}, false, false, 1}, {{1241, 500}, false, false, 1}, {{1280, 800}, false, false, 1},
                 {{1200, 768}, true, false, 1},   {{1024, 768}, true, false, 1},  {{1024, 600}, true, false, 1},
                 {{900, 700}, true, true, 1},     {{800, 600}, true, true, 1},    {{760, 560}, true, true, 1},
                 {{700, 520}, true, false, 2},    {{640, 480}, true, false, 2},   {{600, 480}, true, false, 2}};
    for (const auto& c : cases) {
        const MapWindowLayout l = MapWindowLayout::forSize(c.screen);
        const QString size = QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height());
        const QRect window(QPoint(0, 0), c.screen);
        EXPECT_EQ(l.rows, c.rows) << size.toStdString();
        EXPECT_EQ(l.miniOverMap, c.miniOverMap) << size.toStdString();
        EXPECT_EQ(l.chartOverMap, c.chartOverMap) << size.toStdString();
        const QRect panels[] = {l.miniCanvas,       l.symbolCanv,      l.turnCanv,  l.turnPhaseCanvas,
                                l.moneySpendCanvas, l.productionChart, l.mapZoomer, l.buttonCanvas};
        // The first row the bar along the bottom edge would take.
        const int band = c.screen.height() - MenuBar1::bottomBandRows;
        for (const QRect& r : panels) {
            EXPECT_TRUE(window.contains(r)) << size.toStdString();
            EXPECT_LT(r.bottom(), band) << size.toStdString() << " a panel under the menu bar's bottom band";
            const bool overMap = (r == l.miniCanvas && l.miniOverMap) || (r == l.productionChart && l.chartOverMap);
            if (overMap)
                EXPECT_TRUE(l.mapCanvas.contains(r)) << size.toStdString() << " a panel over the map stays on it";
            else
                EXPECT_FALSE(r.intersects(l.mapCanvas)) << size.toStdString() << " a panel over the map";
        }
        for (size_t i = 0; i < std::size(panels); ++i)
            for (size_t j = i + 1; j < std::size(panels); ++j)
                EXPECT_FALSE(panels[i].intersects(panels[j])) << size.toStdString() << ": panels " << i << " and " << j;
        EXPECT_EQ(l.miniCanvas.right(), c.screen.width() - 11) << "the mini map against the right edge";
        EXPECT_EQ(l.mapCanvas.width(), c.screen.width() - 20);
        // The map keeps the window's height but for the strip of one row,
        // which ends where the band begins.
        EXPECT_EQ(l.mapCanvas.height(), c.screen.height() - 188 - (c.rows - 1) * 150) << size.toStdString();
    }
}

TEST(MapWindowLayout, TheDesignSizeKeepsItsPlacesAboveTheBandAndTheBottomRowFollowsTheBottomEdge) {
    // The designed places, the strip 16 rows higher: the lowest panels,
    // designed to end 8 rows above the bottom edge, end above the 24-row band.
    const MapWindowLayout d = MapWindowLayout::forSize({1241, 500});
    EXPECT_EQ(d.mapCanvas, QRect(10, 10, 1221, 328 - 16));
    EXPECT_EQ(d.miniCanvas, QRect(981, 350 - 16, 250, 140));
    EXPECT_EQ(d.turnPhaseCanvas.topLeft(), QPoint(115, 346 - 16));
    EXPECT_EQ(d.turnCanv.bottom(), 500 - 25);
    // Wider and taller: the same spread of gaps, a row lower.
    const MapWindowLayout l = MapWindowLayout::forSize({1920, 1080});
    const int gap = l.moneySpendCanvas.left() - 265;
    EXPECT_EQ(l.productionChart.left(), l.moneySpendCanvas.right() + 1 + gap);
    EXPECT_EQ(l.mapZoomer.left(), l.productionChart.right() + 1 + gap);
    EXPECT_EQ(l.miniCanvas.left() - 2 - l.mapZoomer.right() - 1, gap + (l.miniCanvas.left() - 2 - 265 - 660) % 4);
    EXPECT_EQ(l.mapZoomer.top(), 1080 - 500 + 438 - 16);
    EXPECT_EQ(l.buttonCanvas.left(), l.mapZoomer.left());
}
