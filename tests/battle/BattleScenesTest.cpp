// Saved games of the shipped world with battles waiting in the Combat phase,
// for looking at the battle windows by hand: set BRIMHOLT_BATTLE_SCENES to
// a folder and run this test; then start the program with one of the files.
// Every scene is Germany's turn; the Combat button opens its first battle.
#include "core/NiceMemoryBlock.h"
#include "core/PictureResources.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Unit.h"
#include "support/TestSupport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<MapZone> zoneNamed(const QString& name) {
    for (const auto& z : BrimholtGlobals::territories)
        if (z->getName() == name) return z;
    return nullptr;
}

std::shared_ptr<Unit> put(int type, int owner, const std::shared_ptr<MapZone>& zone, int count = 1, QPointF nudge = {}) {
    auto u = BrimholtGlobals::instantiateUnit(type, owner, 0, 0, 1, 0, false,
                                              count > 1 ? std::optional(QString::number(count)) : std::nullopt);
    u->placeOnMap(zone->basePoint[BrimholtGlobals::mapSize] + nudge, zone, nullptr);
    BrimholtGlobals::game->allUnits.append(u);
    return u;
}

class BattleScenes : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("BRIMHOLT_BATTLE_SCENES");
        if (folder.isEmpty()) GTEST_SKIP() << "set BRIMHOLT_BATTLE_SCENES to write the scenes";
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        BrimholtGlobals::initializeAppGlobals();
        // Pieces are placed on the picture of the map at 40 per cent.
        BrimholtGlobals::mapSize = 1;
        BrimholtGlobals::map = FortyPercentMap();
        ASSERT_FALSE(BrimholtGlobals::map.isNull());
    }
    void TearDown() override {
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::map = QImage();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    void newGame() {
        auto fresh = std::make_shared<GameInstance>(false);
        ASSERT_TRUE(BrimholtGlobals::startNewGame(fresh));
        GameInstance& g = *BrimholtGlobals::game;
        g.whoseTurn = Powers::germany;
        BrimholtGlobals::turnTaker = BrimholtGlobals::country(Powers::germany);
        g.turnPhase = Phases::combat;
        g.title = QStringLiteral("Battle scenes");
    }
    void battleIn(const std::shared_ptr<MapZone>& zone, QVector<std::shared_ptr<MapZone>> from) {
        for (const auto& f : from) zone->invadedFrom.append(f);
        BrimholtGlobals::game->conflictZones.append(zone);
    }
    void write(const QString& name) {
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".brhsg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BrimholtGlobals::game->savedGameBytes());
    }
    QString folder;
};

TEST_F(BattleScenes, WriteTheScenes) {
    using namespace UnitTypes;
    // A land battle, then a sea battle with carriers and submarines, then
    // a landing supported by a battleship.
    newGame();
    const auto karelia = zoneNamed(QStringLiteral("Karelia S.S.R."));
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    const auto baltic = zoneNamed(QStringLiteral("Baltic Sea"));
    const auto northSea = zoneNamed(QStringLiteral("North Sea"));
    const auto uk = zoneNamed(QStringLiteral("United Kingdom"));
    ASSERT_TRUE(karelia && finland && baltic && northSea && uk);
    put(infantry, Powers::germany, karelia, 3, {-10, 5});
    put(tank, Powers::germany, karelia, 2, {10, 5});
    put(fighter, Powers::germany, karelia, 1, {0, -10});
    put(bomber, Powers::germany, karelia, 1, {5, -12});
    battleIn(karelia, {finland});

    put(submarine, Powers::germany, baltic, 1, {-10, 0});
    put(submarine, Powers::germany, baltic, 1, {-12, 4});
    put(battleship, Powers::germany, baltic, 1, {0, 6});
    put(fighter, Powers::germany, baltic, 1, {4, -6});
    put(submarine, Powers::britain, baltic, 1, {10, 0});
    put(carrier, Powers::britain, baltic, 1, {12, 8});
    put(transport, Powers::britain, baltic, 1, {-4, 10});
    put(battleship, Powers::britain, baltic, 1, {8, -8});
    battleIn(baltic, {northSea});

    put(infantry, Powers::germany, uk, 4, {-8, 0});
    put(tank, Powers::germany, uk, 1, {8, 0});
    put(transport, Powers::germany, northSea, 1, {0, 0});
    put(battleship, Powers::germany, northSea, 1, {10, 4});
    uk->amphibAssaultFrom.append(northSea);
    battleIn(uk, {northSea});
    write(QStringLiteral("three battles"));
    // The same with each battle first, opened by the Combat button.
    GameInstance& g = *BrimholtGlobals::game;
    const QVector<std::shared_ptr<MapZone>> all = g.conflictZones;
    g.conflictZones = {baltic, karelia, uk};
    write(QStringLiteral("sea battle"));
    g.conflictZones = {uk, baltic, karelia};
    write(QStringLiteral("amphibious assault"));
    g.conflictZones = all;
}

} // namespace
