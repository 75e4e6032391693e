#include "game/GameFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The tests run on the main thread; the writer must not.
const std::thread::id mainThread = std::this_thread::get_id();

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::pair<GameFiles::Keeping, const char*> keepings[] = {{GameFiles::Keeping::durable, "durable"},
                                                               {GameFiles::Keeping::scratch, "scratch"}};

// No room at all, or room for the start of the file only (a short write).
constexpr long fullDiskRooms[] = {0L, 64L, 8999L};

// Writes nine thousand bytes over the file on a disk with only the room
// given, checks that the failure names the file, and gives the reason.
QString writeOnFullDisk(const QString& path, long room, GameFiles::Keeping keeping) {
    QString why;
    {
        DiskFull full(room);
        why = GameFiles::writeWhole(path, QByteArray(9000, 'n'), keeping);
    }
    const QString named = QStringLiteral("The file \"%1\" could not be written: ").arg(QFileInfo(path).fileName());
    EXPECT_TRUE(why.startsWith(named)) << room << ": " << why.toStdString();
    return why;
}

// The files a folder holds, hidden ones too.
QStringList filesIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(WholeFiles, ReplaceTheOldFileAndLeaveNothingBesideIt) {
    for (const auto& [keeping, name] : keepings) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("1.brhun"));
        for (const QByteArray& bytes : {QByteArray(9000, 'a'), QByteArray("short"), QByteArray()}) {
            EXPECT_EQ(GameFiles::writeWhole(path, bytes, keeping), QString()) << name;
            EXPECT_EQ(contents(path), bytes) << name;
            EXPECT_EQ(filesIn(folder), QStringList{"1.brhun"}) << name;
        }
    }
}

TEST(WholeFiles, AFullDiskKeepsTheOldDurableFileByteForByteAndSaysWhy) {
    for (const long room : fullDiskRooms) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Summer.brhsg"));
        const QByteArray old(9000, 'o');
        ASSERT_EQ(GameFiles::writeWhole(path, old), QString());
        writeOnFullDisk(path, room, GameFiles::Keeping::durable);
        EXPECT_FALSE(writeOnFullDisk(folder.filePath(QStringLiteral("Winter.brhsg")), room,
                                     GameFiles::Keeping::durable).isEmpty()) << room;
        EXPECT_EQ(contents(path), old) << room;
        // Neither a part of the new file nor an empty one under the new name.
        EXPECT_EQ(filesIn(folder), QStringList{"Summer.brhsg"}) << room;
    }
}

TEST(WholeFiles, AScratchFileThatCannotBeWrittenWholeLeavesNoFile) {
    // Undo snapshots are written in place: no part of one stays to be undone to.
    for (const long room : fullDiskRooms) {
        QTemporaryDir folder;
        writeOnFullDisk(folder.filePath(QStringLiteral("3.brhun")), room, GameFiles::Keeping::scratch);
        EXPECT_TRUE(filesIn(folder).isEmpty()) << room;
    }
}

TEST(WritingBehind, JobsRunInOrderOffTheCallersThreadAndFailuresAreToldOnIt) {
    std::vector<int> ran;
    std::mutex ranMutex;
    QStringList told;
    std::vector<std::thread::id> toldOn;
    for (int i = 0; i < 5; ++i)
        GameFiles::writeBehind(
            [&, i] {
                EXPECT_NE(std::this_thread::get_id(), mainThread);
                std::lock_guard lock(ranMutex);
                ran.push_back(i);
                return i % 2 ? QStringLiteral("failed %1").arg(i) : QString();
            },
            [&](const QString& why) {
                told << why;
                toldOn.push_back(std::this_thread::get_id());
            });
    GameFiles::finishWriting();
    EXPECT_FALSE(GameFiles::writingBehind());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(told, (QStringList{"failed 1", "failed 3"}));
    for (const auto id : toldOn) EXPECT_EQ(id, mainThread);
    // Each failure is told once: the event loop finds none left.
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 2);
}
