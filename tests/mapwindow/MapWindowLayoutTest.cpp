// The main game window's controls for every screen: inside the window, never
// over each other, the mini map against the right edge.
#include "mapwindow/MapWindowLayout.h"

#include <gtest/gtest.h>

TEST(MapWindowLayout, EveryScreenGetsEveryPanelInsideAndNoneOverAnother) {
    const struct {
        QSize screen;
        int rows;
    } cases[] = {{{1920, 1080}, 1}, {{1241, 500}, 1}, {{1280, 800}, 1}, {{1200, 768}, 2},
                 {{1024, 768}, 2},  {{900, 700}, 2},  {{800, 600}, 2},  {{760, 560}, 2}};
    for (const auto& c : cases) {
        const MapWindowLayout l = MapWindowLayout::forSize(c.screen);
        const QRect window(QPoint(0, 0), c.screen);
        EXPECT_EQ(l.rows, c.rows) << c.screen.width();
        const QRect panels[] = {l.miniCanvas,       l.symbolCanv,      l.turnCanv,  l.turnPhaseCanvas,
                                l.moneySpendCanvas, l.productionChart, l.mapZoomer, l.buttonCanvas};
        for (const QRect& r : panels) {
            EXPECT_TRUE(window.contains(r)) << c.screen.width() << "x" << c.screen.height();
            EXPECT_FALSE(r.intersects(l.mapCanvas)) << c.screen.width() << " a panel over the map";
        }
        for (size_t i = 0; i < std::size(panels); ++i)
            for (size_t j = i + 1; j < std::size(panels); ++j)
                EXPECT_FALSE(panels[i].intersects(panels[j])) << c.screen.width() << ": panels " << i << " and " << j;
        EXPECT_EQ(l.miniCanvas.right(), c.screen.width() - 11) << "the mini map against the right edge";
        EXPECT_EQ(l.mapCanvas.width(), c.screen.width() - 20);
        EXPECT_GE(l.mapCanvas.height(), 60) << c.screen.width();
    }
}

TEST(MapWindowLayout, TheDesignSizeKeepsItsPlacesAndTheBottomRowFollowsTheBottomEdge) {
    const MapWindowLayout d = MapWindowLayout::forSize({1241, 500});
    EXPECT_EQ(d.mapCanvas, QRect(10, 10, 1221, 328));
    EXPECT_EQ(d.miniCanvas, QRect(981, 350, 250, 140));
    EXPECT_EQ(d.turnPhaseCanvas.topLeft(), QPoint(115, 346));
    // Wider and taller: the same spread of gaps, a row lower.
    const MapWindowLayout l = MapWindowLayout::forSize({1920, 1080});
    const int gap = l.moneySpendCanvas.left() - 265;
    EXPECT_EQ(l.productionChart.left(), l.moneySpendCanvas.right() + 1 + gap);
    EXPECT_EQ(l.mapZoomer.left(), l.productionChart.right() + 1 + gap);
    EXPECT_EQ(l.miniCanvas.left() - 2 - l.mapZoomer.right() - 1, gap + (l.miniCanvas.left() - 2 - 265 - 660) % 4);
    EXPECT_EQ(l.mapZoomer.top(), 1080 - 500 + 438);
    EXPECT_EQ(l.buttonCanvas.left(), l.mapZoomer.left());
}
