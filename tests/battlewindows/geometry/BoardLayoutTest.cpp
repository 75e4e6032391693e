// The battle board's layout: value bands, the casualty line, the transport
// strip, and bands too wide for the canvas.
#include "battlewindows/geometry/BoardLayout.h"
#include "battle/Battle.h"
#include "pieces/PiecesFixture.h"

#include <QStringList>

using namespace BoardLayout;

namespace {

class Layout : public PiecesFixture::Pieces {
protected:
    // A unit of a type and owner with a board picture of the given size.
    std::shared_ptr<Unit> sized(int type, int owner, int w = 40, int h = 30) {
        auto u = add(type, owner, owner == 0 ? 0 : 1);
        u->altRect = KestRect(0, 0, w, h);
        return u;
    }
    Units many(int n, int type, int owner, int w = 40, int h = 30) {
        Units units;
        for (int i = 0; i < n; ++i) units.append(sized(type, owner, w, h));
        return units;
    }
    static QStringList places(const Units& units) {
        QStringList out;
        for (const auto& u : units) out << QStringLiteral("%1,%2").arg(u->altRect.left).arg(u->altRect.top);
        return out;
    }
    static QStringList lefts(const Units& units) {
        QStringList out;
        for (const auto& u : units)
            if (!out.contains(QString::number(u->altRect.left))) out << QString::number(u->altRect.left);
        return out;
    }
};

TEST_F(Layout, BandHeightsAndTopsForFourAndFiveBands) {
    EXPECT_EQ(colHeight(4), 109);
    EXPECT_EQ(colHeight(5), 87);
    const int four[] = {0, 110, 220, 330}, five[] = {0, 88, 176, 264, 352};
    for (int v = 1; v <= 4; ++v) EXPECT_EQ(bandTop(v, 109), four[v - 1]);
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(bandTop(v, 87), five[v - 1]);
}

TEST_F(Layout, FacingsBySideAndKind) {
    const struct { int type; bool attacking; int facing; } cases[] = {
        {UnitTypes::tank, true, 1},      {UnitTypes::tank, false, 0},       {UnitTypes::fighter, true, 1},
        {UnitTypes::battleship, true, 2}, {UnitTypes::battleship, false, 3}, {UnitTypes::submarine, false, 3},
    };
    for (const auto& c : cases) {
        // The power on turn (the Soviet Union here) attacks.
        auto u = add(c.type, c.attacking ? 0 : 1, c.type >= UnitTypes::submarine ? 8 : 0);
        EXPECT_EQ(Battle().boardFacing(*u), c.facing) << c.type << c.attacking;
    }
}

TEST_F(Layout, ColumnsGrowOutwardsFromTheMiddleAndMoveInWhenTheyRunOver) {
    // Pictures 40 x 30 in a band 109 high: three to a column.
    const struct { int count; int owner; int band; QStringList lefts; QString first; } cases[] = {
        {1, 0, 1, {"57"}, "57,39"},
        {5, 0, 1, {"57", "16"}, "57,4"},
        {9, 0, 1, {"57", "36", "16"}, "57,4"},        // closed up short of the bar
        {1, 1, 1, {"231"}, "231,39"},
        {5, 1, 2, {"231", "272"}, "231,114"},
        {9, 1, 2, {"231", "252", "272"}, "231,114"},   // closed up short of the bar
    };
    for (const auto& c : cases) {
        Units units = many(c.count, UnitTypes::infantry, c.owner);
        positionUnits(units, c.band, 109, 0);
        EXPECT_EQ(lefts(units), c.lefts) << c.count << " owner " << c.owner;
        EXPECT_EQ(places(units).first(), c.first) << c.count << " owner " << c.owner;
    }
}

TEST_F(Layout, ABandTooWideForTheMoveClosesUpSoEveryUnitShows) {
    for (int owner : {0, 1}) {
        Units units = many(12, UnitTypes::infantry, owner);
        positionUnits(units, 1, 109, 0);
        QStringList columns = lefts(units);
        EXPECT_EQ(columns.size(), 4) << owner; // four distinct columns
        for (const auto& u : units) {
            EXPECT_GE(u->altRect.left, 0) << owner;
            EXPECT_LE(u->altRect.left + u->altRect.width, canvasWidth) << owner;
        }
    }
    // Twenty fighters of the shipped size in a band of five: still every one
    // inside the canvas, each column apart from the next.
    Units planes = many(20, UnitTypes::fighter, 1, 27, 30);
    positionUnits(planes, 4, 87, 0);
    for (const auto& u : planes) EXPECT_LE(u->altRect.left + u->altRect.width, canvasWidth);
    EXPECT_EQ(lefts(planes).size(), 10);
}

TEST_F(Layout, HeightGroupsAndTypesShareColumns) {
    Units mixed{sized(UnitTypes::tank, 1), sized(UnitTypes::infantry, 1), sized(UnitTypes::tank, 1),
                sized(UnitTypes::infantry, 1)};
    positionUnits(mixed, 2, 109, 0);
    EXPECT_EQ(places(mixed), QStringList({"231,114", "231,149", "231,184", "272,114"}));
    EXPECT_EQ(mixed[0]->type, UnitTypes::infantry); // sorted by type

    Units groups{sized(UnitTypes::infantry, 1, 40, 30), sized(UnitTypes::tank, 1, 40, 40),
                 sized(UnitTypes::submarine, 1, 40, 30)};
    positionUnits(groups, 2, 109, 0);
    EXPECT_EQ(places(groups), QStringList({"231,132", "231,167", "272,144"}));

    Units tall = many(2, UnitTypes::bomber, 1, 40, 120);
    positionUnits(tall, 1, 109, 0);
    EXPECT_EQ(places(tall), QStringList({"231,57", "272,57"}));
}

TEST_F(Layout, CasualtiesStandInOneColumnOfTheirBandShrunkToTheLine) {
    // Three 30 x 30 pictures shrink to 18 x 18 and stand centred in band 2.
    Units three;
    for (int i = 0; i < 3; ++i) putBehindLine(sized(UnitTypes::submarine, 1, 30, 30), three, 109);
    EXPECT_TRUE(three[0]->isCasualty);
    EXPECT_EQ(places(three), QStringList({"16,132", "16,155", "16,178"}));
    EXPECT_EQ(drawnRect(*three[0], Canvas::casualtyLine), QRectF(16, 132, 18, 18));
    EXPECT_EQ(drawnRect(*three[0], Canvas::combatants), QRectF(16, 132, 30, 30)) << "shrunk on the line alone";

    // However many a band takes, and whatever their pictures, every one is
    // drawn between the defender's bar and the caption, inside its band, in
    // the order taken.
    const struct { int type, w, h, count, defense; } kinds[] = {
        {UnitTypes::submarine, 11, 44, 9, 2}, {UnitTypes::carrier, 22, 70, 4, 3},
        {UnitTypes::bomber, 38, 48, 6, 1},   {UnitTypes::infantry, 30, 30, 2, 2}, {UnitTypes::fighter, 27, 30, 7, 4}};
    for (int numCols : {4, 5}) {
        const int h = colHeight(numCols);
        Units line;
        for (const auto& k : kinds)
            for (int i = 0; i < k.count; ++i) {
                auto u = sized(k.type, 1, k.w, k.h);
                u->defense = k.defense;
                putBehindLine(u, line, h);
            }
        for (const auto& u : line) {
            const QRectF r = drawnRect(*u, Canvas::casualtyLine);
            const int top = bandTop(u->defense, h);
            EXPECT_GE(r.left(), casualtyBand().left) << u->type;
            EXPECT_LE(r.right(), casualtyBand().right) << u->type;
            EXPECT_GE(r.top(), top) << u->type << " in " << numCols;
            EXPECT_LE(r.bottom(), top + h) << u->type << " in " << numCols;
        }
        for (qsizetype i = 1; i < line.size(); ++i)
            if (line[i]->defense == line[i - 1]->defense) {
                EXPECT_GT(line[i]->altRect.top, line[i - 1]->altRect.top);
            }
    }
}

TEST_F(Layout, TransportsStandInOneColumnBesideTheAttackersBarAndCloseUpWhenMany) {
    const struct { int count; QStringList places; } cases[] = {
        {1, {"5,196"}},
        {3, {"5,147", "5,196", "5,245"}},
    };
    for (const auto& c : cases) {
        Units attackers = many(c.count, UnitTypes::transport, 0, 27, 46);
        positionAttackingTransports(attackers);
        EXPECT_EQ(places(attackers), c.places) << c.count;
        for (const auto& t : attackers) EXPECT_LE(t->altRect.left + 27, transportBand().right);
    }
    Units lots = many(40, UnitTypes::transport, 0, 27, 46);
    positionAttackingTransports(lots);
    EXPECT_GE(lots.first()->altRect.top, 0);
    EXPECT_LE(lots.last()->altRect.top + 46, canvasHeight);
    EXPECT_GT(lots[1]->altRect.top, lots[0]->altRect.top); // every row apart
}

TEST_F(Layout, AfterACasualtyOnlyTheFirstBandThatHadToMoveIsLaidOutAgain) {
    Units defenders = many(7, UnitTypes::infantry, 1); // band 2: three columns, moved in
    Units fighters = many(9, UnitTypes::fighter, 1);   // band 4: moved in too
    for (const auto& f : fighters) f->defense = 4;
    Units band2 = defenders, band4 = fighters;
    positionUnits(band2, 2, 109, 0);
    positionUnits(band4, 4, 109, 0);
    ASSERT_EQ(lefts(defenders), QStringList({"231", "252", "272"})); // closed up
    const QStringList fightersBefore = places(fighters);
    Units all = defenders + fighters;
    all.removeOne(defenders.last());
    EXPECT_TRUE(adjustUnitPositions({}, all, 4, 109, false, 0));
    EXPECT_EQ(lefts(defenders.mid(0, 6)), QStringList({"231", "272"})); // room again
    EXPECT_EQ(places(fighters), fightersBefore); // only the first such band

    // A band that fits keeps its gap.
    Units fitting = many(2, UnitTypes::tank, 1);
    Units band = fitting;
    positionUnits(band, 2, 109, 0);
    EXPECT_FALSE(adjustUnitPositions({}, {fitting.first()}, 4, 109, false, 0));
    EXPECT_EQ(places({fitting.first()}).first(), QStringLiteral("231,132"));
}

TEST_F(Layout, TheWholeBoardWithFiveBandsAndTheBombarders) {
    auto tank = sized(UnitTypes::tank, 0);
    auto transport = sized(UnitTypes::transport, 0, 27, 46);
    auto jet = sized(UnitTypes::fighter, 1, 27, 30);
    jet->defense = 5;
    auto lost = sized(UnitTypes::infantry, 1);
    lost->isCasualty = true;
    lost->altRect.left = -999;
    auto battleship = sized(UnitTypes::battleship, 0, 18, 60);
    layoutBoard({tank, transport}, {jet, lost}, {battleship}, 5, 87, 0);
    EXPECT_EQ(places({tank}).first(), QStringLiteral("57,204"));    // band 3 of five
    EXPECT_EQ(places({jet}).first(), QStringLiteral("231,380"));    // band 5
    EXPECT_EQ(places({battleship}).first(), QStringLiteral("79,277")); // band 4, beside the attack-4 units
    EXPECT_EQ(lost->altRect.left, -999);                          // behind the line: not in a band
    EXPECT_EQ(places({transport}).first(), QStringLiteral("5,196"));
}

} // namespace
