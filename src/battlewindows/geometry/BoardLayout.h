#pragma once
// Where each unit of a battle stands on the battle board: value bands on the
// combatant canvas, the casualty line and the transport strip.
//
// Positions are the left and top of each unit's altRect, in the coordinates
// of the canvas that draws the unit; widths and heights are those of the
// unit's board picture (Unit::setAltIcon). Nothing here paints, and no
// widget is needed: the battle windows call these when the engine tells them
// a battle was set up or units were lost, and a whole battle's layout can be
// checked with no window.
//
// Band v (1 = top) of numCols holds the attackers whose attack is v and the
// defenders whose defense is v that are not behind the casualty line.
// Attackers stand left of the middle, defenders right, in columns growing
// outwards from the value badges towards the side bars. A band with more
// columns than room closes them up, so every unit keeps a visible part and
// none covers a badge, a bar or the edge of the board.
#include <QRectF>
#include <QVector>
#include <memory>

class Unit;

namespace BoardLayout {

using Units = QVector<std::shared_ptr<Unit>>;

// The three canvases of the board, in their own pixels.
inline constexpr int canvasWidth = 328;  // combatant canvas
inline constexpr int canvasHeight = 438; // every canvas
inline constexpr int stripWidth = 54;    // casualty line and transport strip
inline constexpr int unitGap = 5;        // between units of one column
inline constexpr int transportGap = 3;   // between rows of transports

// Which canvas draws a unit.
enum class Canvas { combatants, casualtyLine, transports };

// The board window's backdrop, in window pixels: where the canvases stand,
// the two side bars ("ATTACKER", "DEFENDER") centred on the lines between the
// canvases, and the casualty line's caption.
inline constexpr int canvasTop = 16;
inline constexpr int transportsLeft = 16;
inline constexpr int combatantsLeft = 71;
inline constexpr int casualtyLineLeft = 400;
inline constexpr int attackerBarCentre = 70;
inline constexpr int defenderBarCentre = 399;
inline constexpr int barHalfWidth = 17; // the red edges included
inline constexpr int casualtyCaptionLeft = 434;
inline constexpr int casualtyCaptionTop = 135;

// The columns of a canvas in which its units stand, in the canvas's own
// pixels: clear of the side bars, of the value badges and of the casualty
// caption. Nothing of a unit is drawn outside them.
struct Band {
    int left;  // first column
    int right; // one past the last
    int width() const { return right - left; }
};
Band attackersBand();  // between the attacker's bar and the attacker badges
Band defendersBand();  // between the defender badges and the defender's bar
Band casualtyBand();   // between the defender's bar and the caption
Band transportBand();  // the strip left of the attacker's bar
// A unit behind the casualty line is drawn shrunk to the line's width.
double casualtyScale(const Unit& unit);
// Where a unit of the board is drawn, in its canvas's pixels.
QRectF drawnRect(const Unit& unit, Canvas canvas);

// Band height for a number of bands: 109 for four, 87 for five.
int colHeight(int numCols);
// The first pixel row of band v.
int bandTop(int band, int colHeight);
// The inner edge of a side's columns: the attackers' right edge, the
// defenders' left edge, 3 pixels clear of the value badges.
int innerEdge(bool attackers);

// Lays out one band of one side. The units must all be of one side and
// placed (they have their pictures); the list is sorted by unit type, as the
// columns show them. whoseTurn tells the sides apart.
void positionUnits(Units& units, int band, int colHeight, int whoseTurn);

// Lays out the whole board for a battle just set up: bands 1 to numCols,
// the attackers (band 4 with the bombarders) then the defenders still in
// front of the casualty line, and last the attacking transports. The given
// lists keep their order.
void layoutBoard(const Units& attackers, const Units& defenders, const Units& bombarders, int numCols,
                 int colHeight, int whoseTurn);

// Moves a defender behind the casualty line: sets isCasualty, appends it to
// casualties and lays out that band of the line again.
void putBehindLine(const std::shared_ptr<Unit>& unit, Units& casualties, int colHeight);
// Lays out one defence band of the casualty line from its units in the
// order they were taken; columns close up when they would run past the line.
void layoutCasualtyBand(const Units& casualties, int defense, int colHeight);

// After a casualty, lays out again the first band of the side that lost it
// whose columns had been moved or closed up to fit; true when one was (the
// board must repaint). attackersLost: the defender's fire took an attacker.
bool adjustUnitPositions(const Units& attackers, const Units& defenders, int numCols, int colHeight,
                         bool attackersLost, int whoseTurn);

// The attacking transports in rows of two, centred in the strip; rows close
// up when the strip cannot hold them all.
void positionAttackingTransports(const Units& attackers);

// The canvas a unit of the board is drawn on.
Canvas canvasOf(const Unit& unit, bool attacking);

} // namespace BoardLayout
