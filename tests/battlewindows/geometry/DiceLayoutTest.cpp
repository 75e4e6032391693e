// Where a roll's dice stand in the palette's tray, and their captions.
#include "battlewindows/geometry/DiceLayout.h"
#include "battle/Die.h"
#include "pieces/PiecesFixture.h"

using namespace DiceLayout;

namespace {

class Tray : public PiecesFixture::Pieces {
protected:
    // count dice for units whose attack is value.
    void dice(Dice& into, int count, int value) {
        // Each call adds a new unit, so each call makes a group of its own; all count dice share
        // that unit, whose attack and defense both carry value so captions can be checked on
        // either side.
        auto u = add(UnitTypes::infantry, 0, 0);
        u->attack = value;
        u->defense = value;
        for (int i = 0; i < count; ++i) into.append(std::make_shared<Die>(u));
    }
    static QStringList places(const Dice& ds) {
        QStringList out;
        // Lists each die's top-left corner as "x,y", in the order the dice were added.
        for (const auto& d : ds) out << QStringLiteral("%1,%2").arg(d->p.x()).arg(d->p.y());
        return out;
    }
};

TEST_F(Tray, GroupsOfUpToThreeStandInOneRow) {
    Dice ds;
    dice(ds, 3, 1);
    dice(ds, 3, 2);
    dice(ds, 3, 3);
    // Dice step 52 pixels within a group, with a further 25 between groups (114 + 52 + 25 = 191);
    // the roll fits in 550, so the test expects no positive result.
    EXPECT_LE(positionDice(ds, 550), 0);
    EXPECT_EQ(places(ds), QStringList({"10,36", "62,36", "114,36", "191,36", "243,36", "295,36", "372,36", "424,36",
                                      "476,36"}));
}

TEST_F(Tray, TooWideARollStandsInColumnsOfTwo) {
    Dice ds;
    for (int v = 1; v <= 4; ++v) dice(ds, 3, v);
    EXPECT_LE(positionDice(ds, 550), 0);
    // A group of three takes two columns, two dice and then one, so the second group starts at 62
    // + 52 + 25 = 139.
    EXPECT_EQ(places(ds).mid(0, 4), QStringList({"10,10", "10,62", "62,10", "139,10"}));
    EXPECT_EQ(places(ds).mid(9), QStringList({"397,10", "397,62", "449,10"}));

    Dice ten;
    dice(ten, 10, 1);
    positionDice(ten, 550);
    // Ten dice of one group make five columns of two, at x 10, 62, 114, 166 and 218.
    EXPECT_EQ(places(ten).last(), QStringLiteral("218,62"));

    Dice wide;
    dice(wide, 20, 1);
    dice(wide, 12, 3);
    // This fits the result being how far the roll runs past the width: the last die at 815 plus 52
    // reaches 867, which is 317 beyond 550.
    EXPECT_EQ(positionDice(wide, 550), 317);
    EXPECT_EQ(wide.last()->p.x(), 815);
}

TEST_F(Tray, CaptionsSayWhatEachGroupRollsFor) {
    Dice ds;
    dice(ds, 1, 2);
    dice(ds, 3, 3);
    positionDice(ds, 550);
    // The measure gives a caption's width as its number of characters.
    const auto caps = captions(ds, false, [](const QString& t) { return double(t.size()); });
    ASSERT_EQ(caps.size(), 2);
    // The lone die's caption is split over two lines, while the three-die group's caption fits on
    // one line with its own baseline.
    EXPECT_EQ(caps[0].line1, QStringLiteral("(attacking"));
    EXPECT_EQ(caps[0].line2, QStringLiteral("at 2)"));
    EXPECT_EQ(caps[0].baseline1, 116);
    EXPECT_EQ(caps[0].baseline2, 128);
    EXPECT_EQ(caps[1].line1, QStringLiteral("(attacking at 3)"));
    EXPECT_EQ(caps[1].baseline1, 125);
    EXPECT_EQ(captions(ds, true, [](const QString&) { return 0.0; })[1].line1, QStringLiteral("(defending at 3)"));
}

} // namespace
