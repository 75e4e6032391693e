#pragma once
// A small world for the model's tests: the five capitals, a few territories,
// a neutral country and three sea zones. Header-only so every test folder
// can share it.
//
//   0 russia (USSR capital, 8)     5 karelia s.s.r. (USSR, 3)   10 north sea
//   1 germany (German capital, 10) 6 archangel (USSR, 0)        11 poland (Germany, 3)
//   2 united+kingdom (UK capital, 8) 7 switzerland (neutral, 0)
//   3 japan (Japanese capital, island, 8)   8 baltic sea
//   4 eastern+u.s.a. (US capital, 12)       9 manchuria (Japan, 3)
//
// Zones 0, 1, 8 and 10 carry IDs of unlimited production.
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace WorldFixture {

inline QString landBlock(int id, int owner, const char* name, int ipc, const char* adjacents) {
    QStringList lines{QString::number(id), QString::number(owner), QString::fromUtf8(name), QString::number(ipc)};
    for (int s = 0; s < 4; ++s) lines << QStringLiteral("%1~%2~0~10").arg(10 * (id + 1) * (s + 1)).arg(5 * (s + 1));
    lines << QString::fromLatin1(adjacents);
    return lines.join(QChar(13));
}

inline QString seaBlock(int id, const char* name, const char* adjacents) {
    QStringList lines{QString::number(id), QStringLiteral("6"), QString::fromUtf8(name)};
    for (int s = 0; s < 4; ++s) lines << QStringLiteral("%1~%2~0~10").arg(10 * (id + 1) * (s + 1)).arg(5 * (s + 1));
    lines << QString::fromLatin1(adjacents);
    return lines.join(QChar(13));
}

inline QString mapData() {
    const QStringList blocks{
        landBlock(0, 0, "*russia", 8, "5~6~8"),
        landBlock(1, 1, "*germany", 10, "11~8~10~7"),
        landBlock(2, 2, "*united+kingdom", 8, "10"),
        landBlock(3, 3, "*japan*", 8, "9"),
        landBlock(4, 4, "*eastern+u.s.a.", 12, "10"),
        landBlock(5, 0, "karelia+s.s.r.", 3, "0~6~11~8"),
        landBlock(6, 0, "archangel", 0, "0~5"),
        landBlock(7, 5, "switzerland", 0, "1"),
        seaBlock(8, "baltic+sea", "0~1~5~11~10"),
        landBlock(9, 3, "manchuria", 3, "3"),
        seaBlock(10, "north+sea", "1~2~4~8"),
        landBlock(11, 1, "poland", 3, "1~5~8"),
    };
    return blocks.join(QStringLiteral("\r\r"));
}

inline std::shared_ptr<MapZone> zone(int id) { return BrimholtGlobals::territories[id]; }

// The fixture world has no pictures: pieces take their sizes without icons,
// whatever a test before this one loaded in the same process.
inline void clearPictureTables() {
    for (auto& type : BrimholtGlobals::unitIcons)
        for (auto& owner : type)
            for (auto& facing : owner)
                for (QImage& picture : facing) picture = QImage();
    BrimholtGlobals::dieFaces.clear();
    for (auto& side : BrimholtGlobals::columnLabels)
        for (QImage& label : side) label = QImage();
}
inline std::shared_ptr<CountryObj> power(int index) { return BrimholtGlobals::country(index); }

// Builds the fixture world and a fresh game in BrimholtGlobals::game, with
// zones reset, each power's starting cash, no units and the Soviet Union on
// its first turn.
inline void startFreshGame() {
    // No pictures, the smallest scale: whatever a test before left.
    clearPictureTables();
    BrimholtGlobals::mapSize = 0;
    BrimholtGlobals::setFullMapSize(QSize());
    BrimholtGlobals::buildWorld(mapData());
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    for (const auto& z : BrimholtGlobals::territories) z->initialize();
    for (int p = 0; p < Powers::playable; ++p) power(p)->getStartingCash();
    BrimholtGlobals::turnTaker = power(0);
    BrimholtGlobals::game->turnCount = 1;
}

// The fixture world and a fresh game for each test: call place(records) to
// put pieces down.
class World : public ::testing::Test {
protected:
    void SetUp() override { startFreshGame(); }
    void TearDown() override {
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::registerUi(nullptr);
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
    }
    GameInstance& game() { return *BrimholtGlobals::game; }
    // Puts the pieces of a text of unit records on the board; lines are
    // given without their carriage returns.
    void place(const QStringList& records) { game().createUnits(records.join(QChar(13))); }
    void setTurn(int power) {
        game().whoseTurn = power;
        BrimholtGlobals::turnTaker = WorldFixture::power(power);
    }
};

} // namespace WorldFixture
