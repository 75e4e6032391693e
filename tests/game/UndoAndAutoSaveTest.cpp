/*
 * These tests check undo snapshots and automatic saves on disk. The Folders fixture points the
 * application data folder at a temporary folder and collects every message to the player in
 * AlertsUi. makeUndoable writes numbered .brhun files to undoFolder(), and undoLastAction restores
 * the highest-numbered one and removes it; the tests cover how numbering goes on, a damaged
 * snapshot, clearing, and the separate folder each run keeps. Automatic saves are named by
 * GameFiles::autoSaveName and written in the background; GameFiles::finishWriting waits for them
 * before the tests look at files or alerts.
 */
#include "core/BrimholtError.h"
#include "core/FileTypes.h"
#include "game/GameFiles.h"
#include "core/NiceMemoryBlock.h"
#include "pieces/Unit.h"
#include "support/SampleGames.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <future>
#include <thread>

using namespace WorldFixture;

namespace {

// Both notification routes append to one list, so a test counts every alert the same way,
// whichever route sent it.
struct AlertsUi : GameUi {
    QStringList alerts;
    void gameAlertNotify(const QString& message, const QString&, int) override { alerts << message; }
    void eventManagerNotify(const QString& message, const QString&, int) override { alerts << message; }
};

class Folders : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // The data folder is set after World::SetUp, so any snapshots and saves the test makes
        // land in the temporary folder.
        BrimholtGlobals::setApplicationDataFolder(folder.path());
        BrimholtGlobals::registerUi(&ui);
    }
    void TearDown() override {
        // The undo folder is removed while the temporary folder is still set, so the removal
        // happens inside it.
        World::TearDown();
        BrimholtGlobals::removeUndoFolder();
        BrimholtGlobals::setApplicationDataFolder(QString());
    }
    QStringList filesIn(const QString& dir) const { return QDir(dir).entryList(QDir::Files, QDir::Name); }
    // An ASSERT in this void helper ends only the helper, not the test that called it.
    void touch(const QString& dir, const QString& name, const QDateTime& when) {
        QDir().mkpath(dir);
        QFile file(QDir(dir).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Written out first: the close would otherwise stamp the time anew.
        file.flush();
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    QTemporaryDir folder;
    AlertsUi ui;
};

} // namespace

TEST_F(Folders, ThreeMovesUndoneInReverseOrder) {
    game().createUnits(QStringLiteral("1~1~1~0.2~0.1~1~0~False~~2"));
    // The tank is looked up in allUnits again each time, so no pointer from before an undo is
    // kept.
    const auto tank = [this] { return game().allUnits[0]; };
    // Prepared as when the game is shown: no snapshot yet, and the later
    // ones hold the game as it was at each move.
    BrimholtGlobals::prepareUndoSnapshots();
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable());
    QVector<int> zonesBefore;
    // Through German land and its Japanese ally's.
    for (int to : {11, 9, 3}) {
        ASSERT_TRUE(BrimholtGlobals::makeUndoable());
        zonesBefore.append(tank()->zone.lock()->ID);
        tank()->leaveZone();
        tank()->enterZone(zone(to));
        ++tank()->movesUsed;
    }
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), (QStringList{"1.brhun", "2.brhun", "3.brhun"}));
    const int iteration = game().iteration;
    // Undos restore the moves newest first: undo i = 2 puts the tank back in zone 9 with movesUsed
    // 2, and removes one file each time.
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(BrimholtGlobals::undoLastAction());
        EXPECT_EQ(tank()->zone.lock()->ID, zonesBefore[i]) << i;
        EXPECT_EQ(tank()->movesUsed, i) << i;
        EXPECT_TRUE(game().changed);
        EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()).size(), i);
    }
    // Each undo raises the game's iteration by one, so three undos add 3.
    EXPECT_EQ(game().iteration, iteration + 3);
    EXPECT_FALSE(BrimholtGlobals::undoLastAction());
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable());
}

TEST_F(Folders, SnapshotsNumberOnFromTheHighestAndADamagedOneIsKept) {
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    // The undo removes 3.brhun, so the fourth snapshot is numbered 3 again.
    ASSERT_TRUE(BrimholtGlobals::undoLastAction());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), (QStringList{"1.brhun", "2.brhun", "3.brhun"}));
    // An undo reads the folder afresh: the highest number there is the newest.
    touch(BrimholtGlobals::undoFolder(), QStringLiteral("7.brhun"), QDateTime::currentDateTime());

    // 7.brhun holds no game: the player is told, the game and the snapshot stay.
    const QByteArray before = game().savedGameBytes();
    // 7.brhun holds only "x", so it cannot be read back as a game.
    EXPECT_FALSE(BrimholtGlobals::undoLastAction());
    EXPECT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(game().savedGameBytes(), before);
    EXPECT_TRUE(QFile::exists(QDir(BrimholtGlobals::undoFolder()).filePath(QStringLiteral("7.brhun"))));
    // The next snapshot numbers on from it.
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_TRUE(QFile::exists(QDir(BrimholtGlobals::undoFolder()).filePath(QStringLiteral("8.brhun"))));
}

// Numbering starts at 1 again after a clear or after the folder is deleted; a folder that already
// holds 4.brhun numbers its next snapshot 5.
TEST_F(Folders, NumberingStartsAgainOnceTheQueueOrItsFolderIsGone) {
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    BrimholtGlobals::clearUndoQueue();
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{"1.brhun"}) << "after a clear";
    ASSERT_TRUE(QDir(BrimholtGlobals::undoFolder()).removeRecursively());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{"1.brhun"}) << "after the folder went";
    // Another folder has its own numbers.
    QTemporaryDir elsewhere;
    BrimholtGlobals::setApplicationDataFolder(elsewhere.path());
    touch(BrimholtGlobals::undoFolder(), QStringLiteral("4.brhun"), QDateTime::currentDateTime());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), (QStringList{"4.brhun", "5.brhun"}));
    BrimholtGlobals::removeUndoFolder();
    // The fixture's folder is set back, so TearDown removes the right undo folder.
    BrimholtGlobals::setApplicationDataFolder(folder.path());
}

TEST_F(Folders, AClearLeavesNothingToUndoAfterUndosAndSnapshotsGoneByOtherMeans) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    ASSERT_TRUE(BrimholtGlobals::undoLastAction());
    EXPECT_TRUE(BrimholtGlobals::lastActionUndoable());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    // A snapshot removed by hand must not stop the clear from removing the rest.
    ASSERT_TRUE(QFile::remove(QDir(BrimholtGlobals::undoFolder()).filePath(QStringLiteral("1.brhun"))));
    BrimholtGlobals::clearUndoQueue();
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{});
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable());
    EXPECT_FALSE(BrimholtGlobals::undoLastAction());
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_TRUE(BrimholtGlobals::lastActionUndoable());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{"1.brhun"});
}

TEST_F(Folders, EachRunOfTheProgramKeepsItsOwnSnapshots) {
    // Another copy of the program, still running (process 1 always is), has
    // its own folder beside ours; one that ended without removing its folder
    // leaves it to be cleared away.
    const QString undoData = QFileInfo(BrimholtGlobals::undoFolder()).absolutePath();
    const QString other = QDir(undoData).filePath(QStringLiteral("1"));
    const QString ended = QDir(undoData).filePath(QStringLiteral("999999999"));
    touch(other, QStringLiteral("5.brhun"), QDateTime::currentDateTime());
    touch(ended, QStringLiteral("5.brhun"), QDateTime::currentDateTime());
    // The first snapshot removes the folder of the run that has ended, but leaves the running
    // one's folder and its file in place.
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    EXPECT_FALSE(QDir(ended).exists());
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{"1.brhun"});
    BrimholtGlobals::clearUndoQueue();
    EXPECT_EQ(filesIn(other), QStringList{"5.brhun"});
    BrimholtGlobals::removeUndoFolder();
    EXPECT_FALSE(QDir(BrimholtGlobals::undoFolder()).exists());
}

TEST(AutoSaveNames, TitlesPowersAndTurnsAsPlayersReadThem) {
    // An empty title becomes "Local Game"; ordinals follow English (1st, 2nd, 3rd, 11th, 21st); as
    // the expected names show, slashes, backslashes, tabs and a leading dot become underscores.
    const std::tuple<const char*, const char*, int, const char*> cases[] = {
        {"", "Germany", 1, "Local Game Autosave (Germany's 1st Turn).brhsg"},
        {"Cup Final", "USA", 11, "Cup Final Autosave (USA's 11th Turn).brhsg"},
        {"x", "UK", 21, "x Autosave (UK's 21st Turn).brhsg"},
        {"../../etc/passwd", "USSR", 2, "___.._etc_passwd Autosave (USSR's 2nd Turn).brhsg"},
        {"a\\b\tc", "Japan", 3, "a_b_c Autosave (Japan's 3rd Turn).brhsg"},
        {".hidden", "USSR", 1, "_hidden Autosave (USSR's 1st Turn).brhsg"},
    };
    for (const auto& [title, power, turn, want] : cases) {
        const QString name = GameFiles::autoSaveName(QString::fromUtf8(title), QString::fromUtf8(power), turn);
        EXPECT_EQ(name, QString::fromUtf8(want)) << title;
        EXPECT_TRUE(GameFiles::isAutoSaveName(name)) << title;
    }
    EXPECT_FALSE(GameFiles::isAutoSaveName(QStringLiteral("My Game.brhsg")));
    // A long title is cut to whole characters; the name stays within what
    // file systems take.
    const QString longName = GameFiles::autoSaveName(QString(300, QChar(0x00E9)), QStringLiteral("USA"), 1);
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.startsWith(QString(GameFiles::longestTitleInName / 2, QChar(0x00E9)) + " Autosave"));
}

TEST_F(Folders, AutoSavesKeepFourOfTheirOwnAndNeverThePlayersFiles) {
    const QString dir = BrimholtGlobals::autoSaveFolder();
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    // Made oldest first, so both creation and modification times agree.
    touch(dir, QStringLiteral("A Autosave (USSR's 1st Turn).brhsg"), start);
    touch(dir, QStringLiteral("Mine.brhsg"), start.addSecs(-60));
    touch(dir, QStringLiteral("A Autosave (Germany's 1st Turn).brhsg"), start.addSecs(60));
    touch(dir, QStringLiteral("A Autosave (UK's 1st Turn).brhsg"), start.addSecs(120));
    touch(dir, QStringLiteral("Local Game Autosave (Japan's 1st Turn).brhsg"), start.addSecs(180));
    game().whoseTurn = Powers::usa;
    // The USA save makes five automatic saves, so the oldest one (USSR's) is deleted; Mine.brhsg
    // is kept even though it is older, because its name is not an automatic-save name.
    game().autoSave();
    GameFiles::finishWriting();
    EXPECT_EQ(filesIn(dir), (QStringList{"A Autosave (Germany's 1st Turn).brhsg", "A Autosave (UK's 1st Turn).brhsg",
                                         "Local Game Autosave (Japan's 1st Turn).brhsg",
                                         "Local Game Autosave (USA's 1st Turn).brhsg", "Mine.brhsg"}));
    // Saving again in the same turn replaces its file and deletes nothing.
    game().autoSave();
    GameFiles::finishWriting();
    EXPECT_EQ(filesIn(dir).size(), 5);
    QFile latest(QDir(dir).filePath(QStringLiteral("Local Game Autosave (USA's 1st Turn).brhsg")));
    ASSERT_TRUE(latest.open(QIODevice::ReadOnly));
    EXPECT_EQ(latest.readAll(), game().savedGameBytes());
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(Folders, AFullDiskKeepsTheLastGoodFilesAndTellsThePlayer) {
    game().autoSave();
    GameFiles::finishWriting();
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    const QString autoSave = QDir(BrimholtGlobals::autoSaveFolder()).filePath(filesIn(BrimholtGlobals::autoSaveFolder())[0]);
    const QString snapshot = QDir(BrimholtGlobals::undoFolder()).filePath(QStringLiteral("1.brhun"));
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray oldAutoSave = contents(autoSave);
    const QByteArray oldSnapshot = contents(snapshot);
    place({QStringLiteral("1~1~1~0.2~0.1~1~0~False~~2")});
    {
        // While this object exists, writes fail as on a full disk.
        DiskFull full;
        game().autoSave();
        // A failure is reported only once the background write has ended, and that happens in
        // finishWriting.
        EXPECT_TRUE(ui.alerts.isEmpty()) << "the writing goes on behind the game";
        GameFiles::finishWriting();
        EXPECT_FALSE(BrimholtGlobals::makeUndoable());
    }
    EXPECT_EQ(ui.alerts, (QStringList{"The game could not be saved automatically.", "This action cannot be undone."}));
    // A failed write leaves the earlier automatic save and snapshot whole, and adds no new file.
    EXPECT_EQ(contents(autoSave), oldAutoSave);
    EXPECT_EQ(contents(snapshot), oldSnapshot);
    EXPECT_EQ(filesIn(BrimholtGlobals::autoSaveFolder()).size(), 1);
    EXPECT_EQ(filesIn(BrimholtGlobals::undoFolder()), QStringList{"1.brhun"});
}

TEST_F(Folders, AnAutomaticSaveThatFailsIsToldFromTheEventLoop) {
    const QString dir = BrimholtGlobals::autoSaveFolder();
    // A file where the folder should be: the folder cannot be made.
    QFile blocking(dir);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    game().autoSave();
    // Up to 500 rounds of event processing give the background failure time to reach the UI, since
    // it is reported through the event loop.
    for (int i = 0; i < 500 && ui.alerts.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_EQ(ui.alerts, QStringList{"The game could not be saved automatically."});
    GameFiles::finishWriting();
    EXPECT_EQ(ui.alerts.size(), 1) << "told once";
}

TEST_F(Folders, AnAutomaticSaveStillBeingWrittenCountsAndLandsWhereItWasMeantFor) {
    // The writer is held by a job handed over first, so the save waits behind it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The job blocks the writer until the promise is kept, so the automatic save queued after it
    // cannot reach the disk yet.
    GameFiles::writeBehind([released] { released.wait(); return QString(); }, {});
    game().autoSave();
    // A save still queued counts as existing, even though no file is on the disk yet.
    EXPECT_TRUE(BrimholtGlobals::autoSaveFilesExist()) << "the Open Automatic Save entry offers it already";
    EXPECT_TRUE(filesIn(BrimholtGlobals::autoSaveFolder()).isEmpty());
    // The folder moves only once the save is on the disk, in the old folder.
    const QString meantFor = BrimholtGlobals::autoSaveFolder();
    QTemporaryDir elsewhere;
    std::thread later([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    // Changing the folder waits for pending writes, so the save lands in the old folder before the
    // change returns.
    BrimholtGlobals::setApplicationDataFolder(elsewhere.path());
    const QStringList written = filesIn(meantFor);
    later.join();
    EXPECT_EQ(written.size(), 1) << "written before the folder moved";
    EXPECT_FALSE(BrimholtGlobals::autoSaveFilesExist()) << "nothing in the new folder, nothing still being written";
    BrimholtGlobals::setApplicationDataFolder(folder.path());
    EXPECT_TRUE(ui.alerts.isEmpty());
}
