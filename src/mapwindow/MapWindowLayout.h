#pragma once
// Where the main game window's controls stand for a window size: the one
// place their rectangles are written. No widget: the window asks for them at
// the design size when it builds its controls, then on every resize.
//
// The map canvas fills the top; the panels stand in a strip along the bottom,
// above the menu bar's bottom band, where the bar must not cover them:
// the power's symbol over the turn, the phase buttons, the purchase panel,
// the production chart, the zoom slider under the Game Menu and Preferences
// buttons, and the mini map against the right edge. The panels between the
// phase buttons and the mini map spread evenly over the room between them.
// A window too narrow for that keeps the map its height: the mini map stands
// over the map's bottom-right corner, then the production chart over its
// bottom-left corner. Only a window too narrow for the purchase panel and the
// slider column side by side gets a second row, with the chart and the
// slider column in it.
#include <QRect>
#include <QSize>

struct MapWindowLayout {
    // The size the window was designed at, and the narrowest it lays out for.
    static constexpr int designWidth = 1241;
    static constexpr int designHeight = 500;
    static constexpr int narrowestWidth = 600;
    static constexpr int lowestHeight = 480;
    // The least room between two panels of a row.
    static constexpr int leastGap = 8;

    QRect mapCanvas;
    QRect miniCanvas;
    QRect symbolCanv;
    QRect turnCanv;
    QRect turnPhaseCanvas;
    QRect moneySpendCanvas;
    QRect productionChart;
    QRect mapZoomer;
    QRect buttonCanvas;
    int rows = 1;
    // Panels standing over the map canvas's corners.
    bool miniOverMap = false;
    bool chartOverMap = false;

    static MapWindowLayout forSize(const QSize& window);
};
