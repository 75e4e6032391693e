/*
 * Tests that building the world from map text keeps each zone's neighbour list exactly as written,
 * reads capitals, advance names and country data from the fixture map, and answers damaged or
 * missing map data with a ReadError or with no zones. They also check that friendly and
 * MapZone::byID refuse out-of-range indices. Last, they check that loadWorld, with a GameUi
 * registered, turns any unreadable map into one alert and one quit request rather than an
 * exception.
 */
#include "core/BrimholtError.h"
#include "core/GameUi.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
// Two land blocks split by an empty line, with only the neighbour fields left to the caller, so
// each test can vary one list and keep the rest of the map valid.
QString tinyMap(const char* adjacentsOfZero, const char* adjacentsOfOne) {
    return landBlock(0, 0, "*a", 1, adjacentsOfZero) + "\r\r" + landBlock(1, 1, "b", 1, adjacentsOfOne);
}
// Keeps adjacentZones order and repeats, so a comparison checks the list exactly as it was read.
QList<int> ids(const MapZone& zone) {
    QList<int> out;
    for (const auto& z : zone.adjacentZones()) out << z->ID;
    return out;
}
} // namespace

TEST(WorldStartup, NeighboursExactlyAsListed) {
    BrimholtGlobals::buildWorld(tinyMap("1~1~0", "1"));
    // Zone 0 names zone 1 twice and then itself; all three entries stay, and the forward name 1
    // resolves even though zone 1's block comes later.
    EXPECT_EQ(ids(*zone(0)), (QList<int>{1, 1, 0})) << "repeats kept, forward names resolved";
    EXPECT_EQ(ids(*zone(1)), (QList<int>{1})) << "not made mutual";
    EXPECT_TRUE(zone(0)->isAdjacentTo(*zone(1)));
    EXPECT_FALSE(zone(1)->isAdjacentTo(*zone(0)));
}

TEST(WorldStartup, CapitalsAndAdvanceNames) {
    BrimholtGlobals::buildWorld(mapData());
    ASSERT_EQ(BrimholtGlobals::territories.size(), 12);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(power(p)->capital.lock(), zone(p)) << p;
    EXPECT_EQ(power(5)->capital.lock(), nullptr);
    EXPECT_EQ(BrimholtGlobals::advanceNames[0], QString());
    EXPECT_EQ(BrimholtGlobals::advanceNames[6], QStringLiteral("Heavy Bombers"));
    EXPECT_EQ(power(2)->countryName, QStringLiteral("UK"));
    EXPECT_EQ(power(6)->mapColor, 0x1082FCu);
}

TEST(WorldStartup, DamagedMapDataIsAReadError) {
    EXPECT_THROW(BrimholtGlobals::buildWorld(tinyMap("1", "7")), ReadError) << "neighbour off the map";
    EXPECT_THROW(BrimholtGlobals::buildWorld(tinyMap("1", "-1")), ReadError);
    // A lone block with ID 1 is refused because blocks must start at ID 0 and run in order.
    EXPECT_THROW(BrimholtGlobals::buildWorld(landBlock(1, 0, "a", 1, "0")), ReadError) << "blocks out of ID order";
}

TEST(WorldStartup, NoMapDataMeansNoZones) {
    BrimholtGlobals::buildWorld(QString());
    EXPECT_TRUE(BrimholtGlobals::territories.isEmpty());
    // Country 6 still exists with no map data, so countries do not depend on the zones.
    EXPECT_NE(BrimholtGlobals::countries[6], nullptr);
}

TEST(WorldStartup, FriendlyRefusesIndicesFromOutside) {
    EXPECT_THROW(BrimholtGlobals::friendly(7, 0), ReadError);
    EXPECT_THROW(BrimholtGlobals::friendly(0, 1000), ReadError);
    // Minus one is the one out-of-range index here that answers false instead of throwing.
    EXPECT_FALSE(BrimholtGlobals::friendly(-1, 0));
    BrimholtGlobals::buildWorld(mapData());
    EXPECT_THROW(MapZone::byID(12), ReadError);
    EXPECT_THROW(MapZone::byID(-1), ReadError);
    EXPECT_EQ(MapZone::byID(11), zone(11));
}

namespace {
// Stands in for the real UI, joining each alert's message and explanation and counting quit
// requests so a test can check for exactly one of each.
struct QuitRecorder : GameUi {
    QStringList alerts;
    int quits = 0;
    void gameAlertNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QLatin1Char('|') + explanation;
    }
    void quitApplication() override { ++quits; }
};
} // namespace

TEST(WorldStartup, UnreadableMapTellsThePlayerAndQuitsInsteadOfFailing) {
    const std::pair<const char*, QString> cases[] = {
        {"missing", QString()},
        {"damaged", tinyMap("1", "7")},
        {"no capitals", landBlock(0, 0, "a", 1, "0")},
    };
    for (const auto& [name, data] : cases) {
        QuitRecorder ui;
        // Registered before loadWorld and unregistered before the recorder on the stack goes out
        // of scope at the end of the iteration.
        BrimholtGlobals::registerUi(&ui);
        EXPECT_FALSE(BrimholtGlobals::loadWorld(data)) << name;
        BrimholtGlobals::registerUi(nullptr);
        ASSERT_EQ(ui.alerts.size(), 1) << name;
        EXPECT_TRUE(ui.alerts[0].startsWith(QStringLiteral("The map of the world could not be read."))) << name;
        EXPECT_EQ(ui.quits, 1) << name;
    }
    // The full fixture map must load with no alert at all.
    QuitRecorder ui;
    BrimholtGlobals::registerUi(&ui);
    EXPECT_TRUE(BrimholtGlobals::loadWorld(mapData()));
    BrimholtGlobals::registerUi(nullptr);
    EXPECT_TRUE(ui.alerts.isEmpty());
}
