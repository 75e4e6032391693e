// Industrial complexes: their pictures by map scale, their place in a zone
// and the production facts of their record.
#include "core/PictureResources.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/PiecesFixture.h"
#include "support/TestSupport.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// Loads the real icons from the source tree's resources with a fresh picture cache; TearDown puts
// the map scale, folder and cache back so other tests start without them.
class Complexes : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        PictureResources::resetForTests();
    }
    void TearDown() override {
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::setResourcesFolder(QString());
        PictureResources::resetForTests();
        Pieces::TearDown();
    }
};

TEST_F(Complexes, SmallPictureAtTheSmallestScaleOrWhenAskedFor) {
    IndustrialComplex complex(0.5, 0.5);
    struct Case {
        int scale;
        bool small;
        const QImage& (*picture)();
    };
    // Scale 0 takes the small icon even when not asked; scales 1 and 3 take the full one; scale 2
    // takes the small one when asked. The area is resized to whichever icon is set.
    const Case cases[] = {{0, false, SmallComplexIcon}, {1, false, ComplexIcon}, {3, false, ComplexIcon},
                          {2, true, SmallComplexIcon}};
    for (const Case& c : cases) {
        BrimholtGlobals::mapSize = c.scale;
        complex.setIcon(-1, c.small);
        EXPECT_EQ(complex.icon, c.picture()) << c.scale;
        EXPECT_EQ(complex.area.width, c.picture().width());
        EXPECT_EQ(complex.area.height, c.picture().height());
    }
    // The two icons must differ in size, or the width checks above could not tell them apart.
    ASSERT_FALSE(ComplexIcon().size() == SmallComplexIcon().size());
    complex.setAltIcon(0);
    EXPECT_EQ(complex.altIcon, ComplexIcon());
    EXPECT_EQ(complex.altRect.width, ComplexIcon().width());
}

TEST_F(Complexes, KeepsItsPlaceAcrossMapScales) {
    auto complex = std::make_shared<IndustrialComplex>(0, 0);
    complex->setIcon(-1, false);
    // Placing with a zone also records the complex as that zone's complex.
    complex->placeOnMap(QPointF(321, 123), zone(1), nullptr);
    EXPECT_EQ(zone(1)->complex, complex);
    const double x = complex->percentX, y = complex->percentY;
    // Each pass changes the scale and the picture's size, then recomputes the location; the stored
    // fractions must stay exactly as they were. After the last pass, scale 0 at 1000 by 500, the
    // midpoint is again 321, 123.
    for (int scale : {2, 0}) {
        BrimholtGlobals::mapSize = scale;
        BrimholtGlobals::map = QImage(1000 * (scale + 1), 500 * (scale + 1), QImage::Format_ARGB32);
        complex->setIcon(-1, false);
        complex->calculateLocation();
        EXPECT_EQ(complex->percentX, x);
        EXPECT_EQ(complex->percentY, y);
    }
    EXPECT_EQ(complex->area.midPoint(), QPointF(321, 123));
}

TEST_F(Complexes, RecordTellsAComplexPlacedThisTurnFromOneThatHasProduced) {
    struct Case {
        std::optional<int> extra;
        bool justPlaced;
        int units;
    };
    // The optional production value: -1 marks a complex placed this turn, a count gives the units
    // produced this turn, and none means neither.
    const Case cases[] = {{-1, true, 0}, {2, false, 2}, {std::nullopt, false, 0}};
    for (const Case& c : cases) {
        IndustrialComplex complex(0.25, 0.5, c.extra);
        EXPECT_EQ(complex.justPlaced, c.justPlaced);
        EXPECT_EQ(complex.unitsThisTurn, c.units);
    }
    IndustrialComplex placed(0.25, 0.5, -1);
    // The -1 given at construction is written back as the record's last field.
    EXPECT_EQ(placed.flatten(11), "9~-1~11~0.25~0.5~~-1");
}

} // namespace
