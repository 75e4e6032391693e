#pragma once
// The fixture world with a map picture to move pieces on, a window side that
// records what the pieces ask of it, and helpers that plan a path the way the
// map window does and drive an animated move tick by tick.
#include "pieces/AnimationTimer.h"
#include "pieces/Unit.h"
#include "support/WorldFixture.h"

#include <QImage>
#include <initializer_list>

namespace PiecesFixture {

// Counts the window calls of a move.
struct RecordingUi : GameUi {
    int mapRedraws = 0;          // drawMap with every piece drawn
    int redrawsWithoutMover = 0; // drawMap while a piece is taken out (erase)
    int cleanups = 0;
    int logChecks = 0;
    int cashRefreshes = 0;
    int seam = 0;
    int rate = 4;
    int stackPref = AutoStack::never;
    std::shared_ptr<Unit> mover;
    std::shared_ptr<Unit> watched; // the unit whose erase is told apart
    QStringList cleanedUp;         // "ID zone" of each move closed
    std::function<void(Unit&)> onCleanup;

    // Like the map view, skips a piece taken out and clears every flag.
    void drawMap(bool, bool) override {
        if (watched && watched->dontDraw)
            ++redrawsWithoutMover;
        else
            ++mapRedraws;
        if (BrimholtGlobals::game)
            for (const auto& u : BrimholtGlobals::game->allUnits) u->dontDraw = false;
    }
    void cleanupFromUnitMove(Unit& unit) override {
        ++cleanups;
        const auto z = unit.zone.lock();
        cleanedUp << QStringLiteral("%1 %2").arg(unit.ID).arg(z ? z->ID : -1);
        if (onCleanup) onCleanup(unit);
    }
    void setMover(const std::shared_ptr<Unit>& unit) override { mover = unit; }
    void logWindowCheckButtons() override { ++logChecks; }
    void refreshMoneyCanv() override { ++cashRefreshes; }
    int seamOffset() override { return seam; }
    int animationRate() override { return rate; }
    int autoStackPref() override { return stackPref; }
};

// Registers a window side for one test body, and takes it away again before
// the object goes.
struct UsingUi {
    explicit UsingUi(GameUi& windows) { BrimholtGlobals::registerUi(&windows); }
    ~UsingUi() { BrimholtGlobals::registerUi(nullptr); }
};

class Pieces : public WorldFixture::World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::map = QImage(1000, 500, QImage::Format_ARGB32_Premultiplied);
        BrimholtGlobals::map.fill(Qt::white);
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::registerUi(&ui);
    }
    void TearDown() override {
        Unit::abandonMoves();
        World::TearDown();
        BrimholtGlobals::map = QImage();
    }

    template <class T = Unit> std::shared_ptr<T> unit(int id) {
        return std::dynamic_pointer_cast<T>(game().getUnit(id));
    }
    // Puts a new unit down at a zone's base point, as placing a bought one
    // does, and lists it.
    template <class T = Unit> std::shared_ptr<T> add(int type, int owner, int zoneID, int count = 1) {
        auto u = BrimholtGlobals::instantiateUnit(type, owner, 0, 0, 1, 0, false,
                                                  count > 1 ? std::optional(QString::number(count)) : std::nullopt);
        u->placeOnMap(WorldFixture::zone(zoneID)->basePoint[0], WorldFixture::zone(zoneID), nullptr);
        game().allUnits.append(u);
        return std::dynamic_pointer_cast<T>(u);
    }
    // Plans a path as the map window does: from the unit's zone, asking
    // canMoveTo for each zone. False when a zone is refused.
    bool plan(Unit& u, std::initializer_list<int> zones) {
        u.path.clear();
        u.path.append(u.zone);
        for (int id : zones) {
            if (!u.canMoveTo(WorldFixture::zone(id))) return false;
            u.path.append(WorldFixture::zone(id));
        }
        return true;
    }
    // Runs every tick of the moves under way, as the timer would.
    void drive() {
        for (int guard = 0; guard < 100000; ++guard) {
            std::shared_ptr<AnimationTimer> leg;
            for (const auto& u : game().allUnits)
                if (u->animationManager) leg = u->animationManager;
            if (!leg && pending) leg = pending->animationManager;
            if (!leg) return;
            leg->Event_Action();
        }
        FAIL() << "a move never ended";
    }
    // Moves a unit along a planned path to the base point of its last zone,
    // or to the drop target's midpoint when there is one.
    void move(const std::shared_ptr<Unit>& u, const std::shared_ptr<Unit>& target = nullptr) {
        const auto last = u->path.isEmpty() ? u->zone.lock() : u->path.last().lock();
        const QPointF drop = target ? target->area.midPoint() : last->basePoint[0] + QPointF(2, 1);
        pending = u;
        u->startMove(drop, target);
        drive();
        pending.reset();
    }

    RecordingUi ui;
    std::shared_ptr<Unit> pending; // a unit moving while off the list (aboard)
};

} // namespace PiecesFixture
