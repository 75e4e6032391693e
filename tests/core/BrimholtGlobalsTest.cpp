/*
 * Checks the program-wide helpers: which powers are friends, the globals' empty starting state,
 * the data-file readers that each read their file once per run, the folder queries for undo
 * snapshots and autosaves, and the extensions that tell saved games from undo files. The data-file
 * fixture points the resources folder at a fresh temporary folder and resets the readers before
 * and after each test, so nothing read earlier carries over. The folder fixture lets any pending
 * save finish and then wipes the application data folder before and after each test, so each test
 * starts with no folders at all.
 */
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace BrimholtGlobals;

TEST(Friendly, SidesOfEveryPair) {
    // 0, 2 and 4 are the Allies; 1 and 3 the Axis; 5 (neutral) is nobody's friend.
    const int side[] = {1, 2, 1, 2, 1, 0};
    for (int a = -1; a <= 5; ++a)
        for (int b = -1; b <= 5; ++b) {
            // Two powers are friends only when both are real powers on the same non-neutral side:
            // a power is its own friend except neutral 5, and -1 is no one's friend rather than an
            // error.
            const bool want = a >= 0 && b >= 0 && side[a] != 0 && side[a] == side[b];
            EXPECT_EQ(friendly(a, b), want) << a << "," << b;
        }
    // Numbers past 5 on either side throw instead of answering false.
    for (auto [a, b] : {std::pair{6, 0}, {0, 6}, {2, 9}}) EXPECT_THROW(friendly(a, b), BrimholtError) << a << "," << b;
}

TEST(Globals, StartEmpty) {
    EXPECT_EQ(mapSize, 0) << "before the preferences are read";
    EXPECT_EQ(game, nullptr);
}

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        setResourcesFolder(folder.path());
        // Readers keep what they read, so they are reset after the folder changes.
        resetDataFileReaders();
    }
    void TearDown() override {
        setResourcesFolder(QString());
        resetDataFileReaders();
    }
    void write(const QString& name, const QByteArray& text) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir folder;
};

TEST_F(DataFiles, ReadOnceKeptForTheRun) {
    write(QStringLiteral("MapData.txt"), "0~A\r1~B");
    EXPECT_EQ(MapData(), QStringLiteral("0~A\r1~B")) << "carriage returns stay as stored";
    write(QStringLiteral("MapData.txt"), "changed");
    // Neither a changed nor a deleted file is read again; the first contents stay.
    EXPECT_EQ(MapData(), QStringLiteral("0~A\r1~B"));
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("MapData.txt")));
    EXPECT_EQ(MapData(), QStringLiteral("0~A\r1~B"));
}

TEST_F(DataFiles, MissingFileIsEmptyForTheWholeRun) {
    // A missing file reads as empty, and that empty result is kept even after a file is written.
    EXPECT_EQ(StartingUnitsData(), QString());
    write(QStringLiteral("StartingUnitsData"), "late");
    EXPECT_EQ(StartingUnitsData(), QString());
    write(QStringLiteral("LabelData.txt"), "labels");
    EXPECT_EQ(LabelData(), QStringLiteral("labels")) << "each reader keeps its own state";
}

class ProgramFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // As a new run finds them: no save still being written, and the undo
        // queue forgets what it knew.
        GameFiles::finishWriting();
        removeUndoFolder();
        QDir(applicationDataFolder()).removeRecursively();
    }
    void TearDown() override { QDir(applicationDataFolder()).removeRecursively(); }
    static void touch(const QString& folder, const QString& name) {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(ProgramFolders, MissingFoldersHoldNothingAndAreNotCreated) {
    // Queries on folders that do not exist answer false, and clearing does not create them.
    EXPECT_FALSE(lastActionUndoable());
    EXPECT_FALSE(autoSaveFilesExist());
    clearUndoQueue();
    EXPECT_FALSE(QDir(applicationDataFolder()).exists());
}

TEST_F(ProgramFolders, OnlySnapshotsCountAndAreCleared) {
    touch(undoFolder(), QStringLiteral("notes.txt"));
    EXPECT_FALSE(lastActionUndoable()) << "a file of another type is not a snapshot";
    touch(undoFolder(), QStringLiteral("1.brhun"));
    touch(undoFolder(), QStringLiteral("2.brhun"));
    EXPECT_TRUE(lastActionUndoable());
    clearUndoQueue();
    EXPECT_FALSE(lastActionUndoable());
    // Clearing removes only the snapshots and leaves other files in place.
    EXPECT_TRUE(QFile::exists(QDir(undoFolder()).filePath(QStringLiteral("notes.txt"))));
}

TEST_F(ProgramFolders, AnySavedGameInTheAutoSaveFolderCounts) {
    touch(autoSaveFolder(), QStringLiteral("readme"));
    EXPECT_FALSE(autoSaveFilesExist());
    // Any name counts, as long as it has the saved-game extension.
    touch(autoSaveFolder(), QStringLiteral("My own game.brhsg"));
    EXPECT_TRUE(autoSaveFilesExist());
}

TEST(FileTypes, ExtensionsTellDocumentsApart) {
    EXPECT_TRUE(FileTypes::SavedGameFile().matches(QStringLiteral("a.brhsg")));
    EXPECT_FALSE(FileTypes::SavedGameFile().matches(QStringLiteral("a.brhun")));
    EXPECT_TRUE(FileTypes::UndoFile().matches(QStringLiteral("12.brhun")));
    // A bare extension with no name before it is not an undo file.
    EXPECT_FALSE(FileTypes::UndoFile().matches(QStringLiteral(".brhun")));
}
