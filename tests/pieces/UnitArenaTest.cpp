// Units made together in one arena: the room is given back only when the
// last of them, and the reader, have let go.
#include "pieces/Fighter.h"
#include "pieces/Tank.h"
#include "pieces/UnitArena.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

TEST_F(World, AnArenaLastsAsLongAsAnyUnitMadeInIt) {
    UnitArena* arena = nullptr;
    std::shared_ptr<Unit> inRoom, pastRoom, kept;
    {
        // Room for one unit: the others take heap blocks and still hold it.
        const UnitArenaHold hold(BrimholtGlobals::unitArenaRoom());
        arena = hold.get();
        arena->retain(); // the test's own look at it
        inRoom = BrimholtGlobals::instantiateUnit(UnitTypes::tank, 1, 0.25, 0.5, 1, 2, false, std::nullopt, arena);
        pastRoom = BrimholtGlobals::instantiateUnit(UnitTypes::fighter, 2, 0.5, 0.5, 0, 0, false, std::nullopt, arena);
        kept = BrimholtGlobals::instantiateUnit(UnitTypes::tank, 3, 0.75, 0.125, 3, 1, true, std::nullopt, arena);
        EXPECT_TRUE(arena->holds(inRoom.get()));
        EXPECT_FALSE(arena->holds(pastRoom.get()));
        EXPECT_FALSE(arena->holds(kept.get()));
        EXPECT_EQ(arena->holders(), 5);
    }
    EXPECT_EQ(arena->holders(), 4) << "the reader let go";
    inRoom.reset();
    pastRoom.reset();
    EXPECT_EQ(arena->holders(), 2) << "each unit let go, in the room or not";
    // The one left is whole, with a weak reference that still finds it.
    std::weak_ptr<Unit> look = kept;
    EXPECT_EQ(kept->type, UnitTypes::tank);
    EXPECT_EQ(kept->owner, 3);
    EXPECT_EQ(kept->percentY, 0.125);
    EXPECT_EQ(kept->flatten(), QStringLiteral("1~3~-1~0.75~0.125~3~1~True~~1"));
    kept.reset();
    EXPECT_TRUE(look.expired());
    EXPECT_EQ(arena->holders(), 2) << "a weak reference keeps the control block, and so the room";
    look.reset();
    EXPECT_EQ(arena->holders(), 1);
    arena->release();
}
