#include "game/GameFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::pair<GameFiles::Keeping, const char*> keepings[] = {{GameFiles::Keeping::durable, "durable"},
                                                               {GameFiles::Keeping::scratch, "scratch"}};

} // namespace

TEST(WholeFiles, ReplaceTheOldFileAndLeaveNothingBesideIt) {
    for (const auto& [keeping, name] : keepings) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("1.brhun"));
        for (const QByteArray& bytes : {QByteArray(9000, 'a'), QByteArray("short"), QByteArray()}) {
            EXPECT_EQ(GameFiles::writeWhole(path, bytes, keeping), QString()) << name;
            EXPECT_EQ(contents(path), bytes) << name;
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"1.brhun"}) << name;
        }
    }
}

TEST(WholeFiles, AFullDiskKeepsTheOldFileByteForByteAndSaysWhy) {
    // No room at all, or room for the start of the file only (a short write).
    for (const long room : {0L, 64L, 8999L}) {
        for (const auto& [keeping, name] : keepings) {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("Summer.brhsg"));
            const QByteArray old(9000, 'o');
            ASSERT_EQ(GameFiles::writeWhole(path, old, keeping), QString());
            QString why;
            QString whyNew;
            {
                DiskFull full(room);
                why = GameFiles::writeWhole(path, QByteArray(9000, 'n'), keeping);
                whyNew = GameFiles::writeWhole(folder.filePath(QStringLiteral("Winter.brhsg")), old, keeping);
            }
            EXPECT_TRUE(why.startsWith(QStringLiteral("The file \"Summer.brhsg\" could not be written: ")))
                << name << " " << room << ": " << why.toStdString();
            EXPECT_FALSE(whyNew.isEmpty()) << name << " " << room;
            EXPECT_EQ(contents(path), old) << name << " " << room;
            // Neither a part of the new file nor an empty one under the new name.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Summer.brhsg"})
                << name << " " << room;
        }
    }
}
