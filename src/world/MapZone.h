#pragma once
// One zone of the board: a land territory or a sea zone.
//
// Built once at start-up from one block of the map data file and kept in
// BrimholtGlobals::territories at the index equal to its ID. The fixed part
// (name, starting owner, value, points, neighbours, marks) never changes; the
// game part (owners, units, complex, the marks of the turn) is reset by every
// new game and saved with the game.
//
// A sea zone's owner and turnStartOwner stay 0 and mean nothing: the sea is
// controlled through its occupants. Rules that compare owners must test
// isSeaZone first; the friendliness rule is never asked about the sea.
#include "core/FloodFill.h"
#include "core/KestRect.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>
#include <optional>
#include <string>

class Unit;
class LandUnit;
class GamePiece;
class IndustrialComplex;
class AntiAircraft;
class Fighter;
class GameInstance;
class NiceMemoryBlock;
class QRegion;
namespace ZoneTemplate {
struct Step;
}

class MapZone : public std::enable_shared_from_this<MapZone> {
public:
    // Builds the fixed part from one block of the map data file (without the
    // blank line that separates blocks). The neighbours line is resolved by
    // the start-up once every zone exists. Capitals register with their
    // power, which must exist.
    explicit MapZone(const QString& block);
    virtual ~MapZone() = default;
    MapZone(const MapZone&) = delete;
    MapZone& operator=(const MapZone&) = delete;

    // The name as players read it: "union+of+south+africa" -> "Union of South Africa".
    QString getName() const;
    // Diameter in pixels of the national symbol at the current map scale.
    int symbolDiameter() const;
    // Whether a point of the current map picture lies in this zone, by the
    // zone template.
    bool containsPoint(const QPointF& point) const;

    // New game: owners back to the starting owner, the turn's marks and the
    // complex cleared.
    virtual void initialize();
    // End of a power's turn.
    virtual void rollTurn();

    // Control (each power index 0 to 4).
    virtual bool enemyOccupied(int power) const;
    virtual bool enemyControlled(int power) const;
    // The land zone passes to the power on turn, or back to its starting owner
    // by the liberation rule; a captured capital hands over its power's cash.
    virtual void changeHands();
    // True when the power on turn has only transports here, or nothing.
    virtual bool noRealAttackers() const;
    // Why no play leaves this land zone's units as they stand, or the empty
    // text: a unit in a neutral country (entering one takes it), or a unit
    // on the ground of a side that does not hold the land where no battle is
    // to be fought (entering land takes it or opens a battle, and a battle
    // ends with one side on the ground). Planes overhead count only over a
    // neutral country.
    std::string occupationNoPlayLeaves(const GameInstance& game) const;

    // Placement of a bought piece into this zone; on true, producingZone is
    // the zone whose complex produces it.
    virtual bool validForNewUnit(const GamePiece& piece, std::shared_ptr<MapZone>& producingZone) const;
    // The same rule for n units of the piece's kind: a land stack counts its
    // whole count on a drop, one unit when asked whether any of it fits.
    bool validForNewUnits(const GamePiece& piece, int n, std::shared_ptr<MapZone>& producingZone) const;
    // Whether a complex here produces without limit: one of the great
    // industrial centres, held by its starting owner.
    bool unlimitedProduction() const;
    // The most units a complex here takes in one turn when complexes are
    // limited and it is no great centre: its I.P.C. value, at least one.
    int productionLimit() const;

    // The stack a land unit standing (or arriving) here should join, or none.
    // pt is in map coordinates; none means the unit's own midpoint.
    virtual std::shared_ptr<LandUnit> findStackableLandUnit(const std::shared_ptr<LandUnit>& unit,
                                                            std::optional<QPointF> pt, int moves,
                                                            int autoStack) const;

    // Drawing on the map pictures of the current scale (MapZoneDrawing.cpp).
    // Recolours the zone: with forTemplate false it takes the colour in
    // plainMap; with forTemplate true its identification colour RGB(ID, 255,
    // 255) in templateMap, and the colour is not used. Without the pictures
    // there is nothing to recolour.
    virtual void changeColor(unsigned int color, bool forTemplate);
    // changeColor(…, true) on the template's pixels taken before; each step
    // (a fill, a rectangle) with what it painted is added to steps when
    // given.
    void paintTemplate(const FloodFill::Pixels& templ, std::vector<ZoneTemplate::Step>* steps) const;
    // Everything of the zone paintTemplate reads at the current scale: the
    // same inputs, the same pixels painted over the same picture.
    struct TemplateInputs {
        int scale, ID, startingOwner;
        bool isSeaZone, skipRegularFloodFill;
        QRgb match;
        double baseX, baseY;
        std::optional<KestRect> rect;
        bool operator==(const TemplateInputs&) const = default;
    };
    TemplateInputs templateInputs() const;
    // A land zone's national symbol, name and I.P.C. circle on the composed
    // map picture; nothing for a sea zone. Give the painter when one is
    // already open on the map picture; its state is kept.
    virtual void drawIdentifiers(QPainter* onMap = nullptr);
    // The name, centred under the anchor; the baseline of its last line.
    int drawName(QPainter* onMap = nullptr);
    // Where the starting owner's symbol, each line of the name and the
    // I.P.C. circle stand on the map picture of the current scale, in that
    // order (a neutral zone has no symbol, a zone without income no circle).
    struct IdentifierBoxes {
        QRect symbol;
        QVector<QRect> nameLines;
        QRect circle;
    };
    IdentifierBoxes identifierBoxes() const;
    void drawNationalSymbol(QPainter* onMap = nullptr);
    // The black circle with the I.P.C. value below the height y.
    void drawIPCCircle(int y, QPainter* onMap = nullptr);
    // The current owner's smaller symbol, outlined, in the middle of a
    // captured capital's symbol.
    void stampSymbol(QImage& picture);
    // The lines of the name as the map shows them at the current scale.
    QStringList nameLines() const;
    // The power whose symbol the display style shows here, or -1 for none;
    // stamped when a captured capital also shows its captor's.
    int symbolToShow(int style, bool* stamped = nullptr) const;
    // The identification colour of the zone in the zone template.
    QRgb templateColor() const;

    // The zone with an ID read from a file or a message; an ID that is not on
    // the map throws ReadError. The zones are made with the world, so the
    // reference stays good.
    static const std::shared_ptr<MapZone>& byID(int id);

    // The zone record of a saved game; the complex goes into the units text
    // as its own line. restoreStatus reads the record of the game being
    // restored, clears the complex and leaves the occupants alone; a damaged
    // record throws ReadError.
    void saveStatus(NiceMemoryBlock& out, std::string& unitsText) const;
    void restoreStatus(NiceMemoryBlock& in, GameInstance& restoring);

    // Stranded fighters: defending fighters left in the air over this sea
    // zone, not aboard a carrier, of powers not on the side of the power on
    // turn. The check records or clears the game's stranded-fighter zone and
    // returns them in occupant order; a land zone gives none and changes
    // nothing.
    std::optional<QVector<std::shared_ptr<Fighter>>> strandedFighterCheck();
    // True while fighters here wait for their owner; false once none is left
    // (every one that could not land has been lost).
    bool hasStrandedFighters();
    // Offers one stranded fighter to its owner: without a list the next one.
    void selectNextStrandedFighter(const std::optional<QVector<std::shared_ptr<Fighter>>>& fighters);

    // Where a unit is among the occupants, or -1.
    qsizetype indexOfOccupant(const Unit* unit) const;
    // The neighbour list as zones (the world outlives any caller).
    QVector<std::shared_ptr<MapZone>> adjacentZones() const;
    bool isAdjacentTo(const MapZone& other) const;
    // The zone's point on the full-size map: the one every copy goes by where
    // its own scale's point, placed by hand, could lead it elsewhere.
    QPointF sharedPoint() const { return basePoint[3]; }

    // Fixed part, from the map data file.
    QString myName;
    int startingOwner = 0;
    int IPCValue = 0;
    std::array<QPointF, 4> basePoint;
    bool isSeaZone = false;
    bool isCapital = false;
    std::array<QPointF, 4> offset;
    int ID = 0;
    QVector<std::weak_ptr<MapZone>> adjacents; // in file order, repeats kept
    std::array<std::optional<KestRect>, 4> altRect;
    bool skipRegularFloodFill = false;
    bool isIsland = false;
    // The neighbours line as read, for the start-up to resolve.
    QString adjacencyLine;

    // Game part; a new field here belongs in WorldState too.
    int owner = 0;
    int turnStartOwner = 0;
    QVector<std::shared_ptr<Unit>> occupants; // every unit here but the gun
    std::shared_ptr<IndustrialComplex> complex;
    std::shared_ptr<AntiAircraft> AAGun;
    QVector<std::weak_ptr<MapZone>> invadedFrom;      // each once
    bool seaBattleHappened = false;
    QVector<std::weak_ptr<MapZone>> amphibAssaultFrom; // each once

private:
    // The colour paintTemplate paints over: the zone's starting colour.
    QRgb templateMatch() const;
    // Paints `paint` over the zone's pixels in target: the fill from the base
    // point, then the alternate rectangle's pixels whose colour in templ is
    // `match`, or the fill from its corner. The area painted is added to
    // changed when given, each step to steps.
    struct TemplateRows;
    void recolour(const FloodFill::Pixels& target, const TemplateRows& templ, QRgb paint, QRgb match,
                  QRegion* changed, std::vector<ZoneTemplate::Step>* steps) const;
};
