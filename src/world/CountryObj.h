#pragma once
// One power: the five that play, and the neutral countries (5) and the sea (6),
// which exist so that every zone's owner names a power with a colour.
//
// Made once at start-up and kept in BrimholtGlobals::countries; every game
// resets or overwrites the per-game state.
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>

class MapZone;
class GamePiece;
class NiceMemoryBlock;
class Unit;

class CountryObj {
public:
    explicit CountryObj(int index);
    virtual ~CountryObj() = default;

    // Sum of the I.P.C. values of the zones the power holds now.
    virtual int getIncome() const;
    // The cash of a new game: the income, replacing what was there.
    virtual void getStartingCash();
    // End of the power's turn: income only while it holds its capital.
    virtual void rollTurn();
    // Cash that comes in (income, a captured capital's treasury) stops at
    // what a power's record in a saved game holds.
    void gainCash(int amount);
    // Between games: research, purchases and the landing checks cleared.
    virtual void clearProps();

    // Research. Each returns false and changes nothing when refused.
    // count > 0 buys dice at 5 I.P.C.s each, count < 0 returns them, 0 returns
    // every die bought. Refused when dice or cash would go below zero, or cash
    // above what a power's record holds.
    virtual bool buyDevDice(int count);
    // The outcome of the research roll: the number of sixes.
    virtual bool storeDevSixes(int sixes);
    // Grants every advance the power lacks.
    virtual bool recordAdvances();
    // Grants the advances listed, in order. Refused unless each is 1 to 6, not
    // held and listed once.
    virtual bool recordAdvances(const QVector<int>& gained);
    // The same from a message body such as "1,4".

    // Discards every purchase when not one of them can be placed anywhere.
    virtual void checkForUnplaceableUnits(bool rest);

    // --- The air-landing engine (CountryObjAirLanding.cpp), always asked of
    // the power on turn. Whatever it moves for a count is put back before it
    // returns, on every way out.
    // Lists the power's planes in the air; in Non-Combat Movement destroys
    // them once every one of them is doomed.
    virtual void checkForAirbornePlanes();
    // Non-Combat Movement: keeps as each of the power's carriers' valid
    // destinations those of the carrier plans that leave the fewest fighters
    // without a landing place, and that fewest as doomedPlanes; past
    // carrierCatalogueSteps, those around the best plan found, the plan's first.
    virtual void catalogLegalCarrierMoves();
    // The landing-match count with the unit (a plane or a carrier) in the
    // zone for a moment and the other carriers where they are going.
    virtual int strandedPlanesAfterMove(const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone);
    // The fewest fighters needing a carrier that find no slot, two to a
    // friendly carrier they can reach.
    virtual int matchPlanestoCarriers();
    // Whether some planes could land only across neutral countries; warns
    // the player when their number grows.
    virtual bool hasProblemPlanes();
    // The planes that cannot land under Non-Combat Movement rules (no neutral
    // countries) with the unit in the zone for a moment.
    virtual int mustViolateNeutrals(const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone);

    // The power record of a saved game. restore replaces the cash, research
    // state, advances and purchases, or throws ReadError; a power whose
    // record fails is left in a state only fit to be thrown away (the
    // saved-game reader sets the whole world aside first).
    void save(NiceMemoryBlock& out) const;
    void restore(NiceMemoryBlock& in);

    // A bought piece of this power, not yet on the map: a unit takes the next
    // unit ID of the game.
    std::shared_ptr<GamePiece> makePurchasedPiece(int type) const;

    // --- Purchases of the turn (CountryObjPurchases.cpp): newUnits, the
    // pieces bought and not yet placed. Every copy of the game applies the
    // same purchases, returns, splits and placements in the same order, so
    // the list and the unit IDs its pieces take agree everywhere. These
    // apply what they are given; the rules that allow it are asked first
    // (canBuy, the message codecs, the controls).
    // The price of one unit of the type for this power now (Industrial
    // Technology takes one off).
    int currentPrice(int type) const;
    // Whether the power has the cash for one unit of the type.
    bool canBuy(int type) const;
    // Buys one unit for the price: infantry and tanks join the last staged
    // stack of their type (no new unit, no new ID); anything else is a new
    // entry at the end, with its small picture.
    void buyUnit(int type, int price);
    // Gives one unit of an entry back for the price: a stack of two or more
    // loses one, any other entry leaves the list.
    void returnUnit(int index, int price);
    // One unit off a staged stack of two or more: a single of its own, with
    // the next unit ID, staged right behind the stack.
    std::shared_ptr<GamePiece> splitNewUnitStack(int index);
    // Whether a staged entry is a stack that can be split.
    bool isDivisible(int index) const;
    // Whether the research window may open now: an advance still to gain,
    // and either research left unsettled (dice held, breakthroughs waiting)
    // or the cash for a die, not yet rolled this turn and nothing staged.
    bool mayDevelopWeapons() const;
    // Places a staged piece in the zone at a point of the current map picture,
    // counted at the producing zone's complex: a land stack dropped on a like
    // stack there absorbs it and keeps its own ID. The piece leaves newUnits;
    // a unit joins the game's list at its end.
    // The piece stands at point (pixels of this copy's map), and keeps the
    // placement's fractions when given: every copy stores the same spot.
    void placeNewUnit(const std::shared_ptr<GamePiece>& piece, const std::shared_ptr<MapZone>& zone,
                      const std::shared_ptr<MapZone>& producing, QPointF point,
                      std::optional<QPointF> fractions = std::nullopt);

    // Per-game state; a new field here belongs in WorldState too.
    int cashOnHand = 0;
    QVector<int> advances; // Weaps, in the order gained
    int devDice = 0;
    bool researchedWeapons = false;
    int unselecteds = 0;
    bool launchedRocketAttack = false;
    QString countryName;
    QRgb mapColor = 0;
    QString adjective;
    std::weak_ptr<MapZone> capital;
    QVector<std::shared_ptr<GamePiece>> newUnits;
    int index;
    // Working values of the air-landing checks.
    QVector<std::weak_ptr<Unit>> airbornes;
    int doomedPlanes = 0;
    int problemPlanes = 0;
    // How much work one carrier catalogue may do before it answers with the
    // best plan it has found, in steps of its assignments (a deck looked at
    // for a fighter). Counted, not timed, so that every copy of a game gives
    // the same answer to the same position; about 40 ms of processor time
    // here. Tests lower or raise it.
    static inline std::int64_t carrierCatalogueSteps = 30'000'000;
    // Whether the last catalogue ran out of that work.
    bool carrierCatalogueCutShort = false;

    static constexpr int researchDiePrice = 5;

private:
    // Appends the advances and applies them to the power's units on the board.
    void grantAdvances(const QVector<int>& gained, bool saveAfter);
    void announceAdvances(const QVector<int>& gained) const;
};

namespace BrimholtGlobals {
// The power with this index; anything outside 0 to 6 is a fault of the caller.
// The powers are made once, so the reference stays good.
const std::shared_ptr<CountryObj>& country(int index);
} // namespace BrimholtGlobals
