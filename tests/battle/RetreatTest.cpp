// A retreat sets the attackers down in the zone they retreat to the same way
// on every copy, with windows or without: land units in one stack per type,
// ships facing up.
#include "battle/Battle.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/LandUnit.h"
#include "support/BattleFixture.h"

using namespace WorldFixture;

namespace {

class Retreats : public BattleOnTheBoard {
protected:
    std::shared_ptr<Unit> unit(int id) { return game().getUnit(id); }
    // Both sides fire and miss: the attacker may retreat.
    static void missTwice() {
        for (int status : {CS::attackerFire, CS::defenderFire})
            roll(status, QVector<int>(battle().diceCount(status), 6));
    }
    // The retreat as the copy that makes it, or as one that receives it.
    static void retreatAs(bool acting, const std::shared_ptr<MapZone>& to, const QByteArray& body) {
        if (acting) {
            ASSERT_TRUE(battle().retreat(to));
        } else {
            battle().receiveRetreat(body);
        }
    }
};

TEST_F(Retreats, LandUnitsEndInOneStackPerTypeOnEveryCopy) {
    const QString infantry2 = "0~0~11~0.1~0.1~0~1~False~~2", tank = "1~0~11~0.1~0.1~0~1~False";
    struct Case {
        const char* name;
        QStringList firstTwo; // units 1 and 2; 3 is three infantry, 4 two tanks
        bool acting;
        QByteArray body;
        int firstCount, secondCount;
    };
    const Case cases[] = {
        {"infantry first, the copy that retreats", {infantry2, tank}, true, {}, 5, 3},
        {"tanks first, the copy that retreats", {tank, infantry2}, true, {}, 3, 5},
        {"infantry first, a copy told the zone alone", {infantry2, tank}, false, "5", 5, 3},
        // The spots of a copy with a map: a unit that joins a stack is given
        // the stack's.
        {"tanks first, a copy told the spots", {tank, infantry2}, false, "5,0.5,0.25,0.53,0.25,0.5,0.25,0.53,0.25", 3,
         5},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        place(c.firstTwo + QStringList{"0~0~11~0.1~0.1~0~1~False~~3", "1~0~11~0.1~0.1~0~1~False~~2",
                                       "2~0~11~0.1~0.1~0~1~False",   // 5 fighter: stays
                                       "0~1~11~0.1~0.1~0~0~False",   // 6 German defender
                                       "0~0~5~0.3~0.3~0~0~False"});  // 7 already in karelia
        zone(11)->invadedFrom = {zone(5)};
        open(11, Powers::soviet);
        missTwice();
        const auto first = std::static_pointer_cast<LandUnit>(unit(1));
        const auto second = std::static_pointer_cast<LandUnit>(unit(2));
        const auto merged3 = unit(3), merged4 = unit(4);
        const auto there = std::static_pointer_cast<LandUnit>(unit(7));
        retreatAs(c.acting, zone(5), c.body);

        EXPECT_EQ(first->count, c.firstCount) << c.name;
        EXPECT_EQ(second->count, c.secondCount) << c.name;
        for (const auto& gone : {merged3, merged4}) {
            EXPECT_FALSE(game().allUnits.contains(gone)) << c.name << ": merged into its stack";
            EXPECT_FALSE(zone(5)->occupants.contains(gone)) << c.name;
        }
        EXPECT_EQ(there->count, 1) << c.name << ": a stack already there is not joined";
        EXPECT_EQ(zone(5)->occupants, (QVector<std::shared_ptr<Unit>>{there, first, second})) << c.name;
        EXPECT_EQ(unit(5)->zone.lock()->ID, 11) << c.name << ": planes stay";
        if (!c.body.contains(',')) continue;
        EXPECT_EQ(QPointF(first->percentX, first->percentY), QPointF(0.5, 0.25)) << c.name;
        EXPECT_EQ(QPointF(second->percentX, second->percentY), QPointF(0.53, 0.25)) << c.name;
    }
}

TEST_F(Retreats, ShipsFaceUpAtTheirMapSizeOnEveryCopy) {
    // Pictures told apart by size: up or across, normal or small.
    const auto picture = [](int w, int h) {
        QImage i(w, h, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        return i;
    };
    const auto paint = [&]() {
        for (int type : {UnitTypes::fighter, UnitTypes::transport, UnitTypes::battleship, UnitTypes::carrier})
            for (auto& owner : BrimholtGlobals::unitIcons[type])
                for (int facing = 0; facing < 4; ++facing) {
                    owner[facing][0] = facing == 2 ? picture(6, 14) : picture(14, 6);
                    owner[facing][1] = facing == 2 ? picture(12, 28) : picture(28, 12);
                }
    };
    const QByteArray spots = "8,0.1,0.2,0.12,0.2,0.08,0.2";
    for (const int scale : {0, 1})
        for (const bool acting : {true, false}) {
            TearDown();
            SetUp();
            paint();
            BrimholtGlobals::mapSize = scale;
            // Each comes with another heading or size, as the battle board or
            // its last move left it.
            place({"6~1~10~0.1~0.1~0~1~False",                  // 1 battleship, facing left
                   "7~1~10~0.2~0.2~3~1~False",                  // 2 carrier, facing down
                   "2~3~10~0.2~0.2~3~0~False~~0",               // 3 Japanese fighter aboard
                   "5~1~10~0.3~0.3~1~1~False~~0~False~False",   // 4 transport, facing right
                   "6~2~10~0.4~0.4~0~0~False"});                // 5 British battleship
            unit(4)->setIcon(1, true);
            zone(10)->invadedFrom = {zone(8)};
            open(10, Powers::germany);
            missTwice();
            retreatAs(acting, zone(8), spots);
            const std::string at = (acting ? "acting, scale " : "told the spots, scale ") + std::to_string(scale);
            for (int id : {1, 2, 3, 4}) {
                EXPECT_EQ(unit(id)->zone.lock()->ID, 8) << id << ", " << at;
                EXPECT_EQ(unit(id)->facing, 2) << id << ", " << at;
                EXPECT_EQ(unit(id)->icon.size(), scale == 0 ? QSize(6, 14) : QSize(12, 28))
                    << "the normal picture of the map's scale: " << id << ", " << at;
            }
            EXPECT_EQ(std::static_pointer_cast<Carrier>(unit(2))->cargo[0], unit(3)) << "an ally's fighter rides along";
            if (!acting) {
                EXPECT_EQ(QPointF(unit(4)->percentX, unit(4)->percentY), QPointF(0.08, 0.2)) << at;
            }
        }
    BrimholtGlobals::mapSize = 0;
    clearPictureTables();
}

} // namespace
