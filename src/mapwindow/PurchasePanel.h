#pragma once
// The arithmetic of the purchase panel and the production chart, apart from
// their widgets: where the buy buttons stand and what their tool tips say,
// how the staging strip lays out the pieces bought this turn with their
// minus and divide boxes, and the chart's scale.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

namespace PurchasePanel {

// --- The buy buttons: two rows of five, one per unit type.
inline constexpr int buyButtonSide = 36;
inline constexpr QPoint firstBuyButton{10, 6};
// Where the button of a unit type stands in the panel: infantry above tank,
// fighter above bomber, and so on across.
QPoint buyButtonPlace(int type);
// The fixed statistics shown on the button; they do not follow the advances.
QString buyButtonToolTip(int type);

// --- The price labels and the cash box's caption.
inline constexpr int labelTextSize = 9;
inline constexpr int priceBaseline = 8;   // below the button's bottom edge
inline constexpr int captionBaseline = 9; // below the cash box's bottom edge

// --- The staging strip.
inline constexpr int firstLeft = 10;
inline constexpr int gap = 5;
inline constexpr int bandTop = 102;
inline constexpr int bandHeight = 31;
inline constexpr int fitMargin = 3;
inline constexpr int boxTop = 133;
inline constexpr int boxSide = 9;
inline constexpr int drawnEntries = 11;

// One staged piece as the strip sees it.
struct StripEntry {
    int type = 0;
    QSize size;            // its small picture
    bool divisible = false; // a land stack of two or more
};

struct StripLayout {
    QVector<QPoint> topLeft;   // per entry
    QVector<bool> fits;        // per entry: drawn, and its box shown
    QVector<int> minusLeft;    // per entry, in the purchase phase only
    bool moreShown = false;
    struct DivideBox {
        int left;
        int entry;
        bool shown;
    };
    QVector<DivideBox> divideBoxes; // in the placement phase only
};

// Lays the strip out for the local player's turn in a phase; the fit limit
// is the more button's left edge less the fit margin. Another player's turn
// lays nothing out (empty layout).
StripLayout layoutStrip(const QVector<StripEntry>& entries, int phase, bool local, int fitLimit);
// How far a minus box sits right of its piece's centre, by unit type.
int minusBoxNudge(int type);

// --- The production chart.
inline constexpr int chartRowPitch = 24;
inline constexpr int chartTrackLeft = 27;
// The income each power's tick marks on its row.
inline constexpr int chartReferenceIncome[5] = {24, 32, 30, 25, 36};
// Pixels per I.P.C.: 3, or 2 once the largest income would overrun the track.
int chartPixelsPerIPC(int largestIncome);

} // namespace PurchasePanel
