// The inputs the fuzz target once found wrong, kept: each must be refused,
// or read and then saved to bytes that read back the same, and a refusal
// must leave the game as it was.
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "support/SampleGames.h"
#include "support/WorldFixture.h"

#include <QDir>
#include <QFile>

using namespace WorldFixture;

TEST_F(World, FilesTheFuzzerFoundAreRefusedOrReadBackExactly) {
    SampleGames::setUpRichGame(Phases::combatMovement);
    const QDir found(QStringLiteral(BRIMHOLT_SOURCE_DIR "/tests/fuzz/found"));
    const QStringList names = found.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(found.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray before = game().savedGameBytes();
        NiceMemoryBlock block(file.readAll());
        try {
            game().restore(block, false);
        } catch (const ReadError&) {
            EXPECT_EQ(game().savedGameBytes(), before) << name.toStdString();
            continue;
        }
        const QByteArray again = game().savedGameBytes();
        NiceMemoryBlock second(again);
        EXPECT_NO_THROW(game().restore(second, false)) << name.toStdString();
        EXPECT_EQ(game().savedGameBytes(), again) << name.toStdString();
    }
}

// The fuzz target starts from the sample games beside it: each reads and
// saves to its very bytes, and each damaged one ("damaged-…") is refused with
// the game left as it was.
TEST_F(World, TheFuzzersSampleGamesReadBackExactlyAndItsDamagedOnesAreRefused) {
    SampleGames::setUpRichGame(Phases::combatMovement);
    const QDir corpus(QStringLiteral(BRIMHOLT_SOURCE_DIR "/tests/fuzz/corpus/fuzz_savedgame"));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_TRUE(names.contains(QStringLiteral("phase0.brhsg")));
    for (const QString& name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        const QByteArray before = game().savedGameBytes();
        NiceMemoryBlock block(bytes);
        if (name.startsWith(QStringLiteral("damaged-"))) {
            EXPECT_THROW(game().restore(block, false), ReadError) << name.toStdString();
            EXPECT_EQ(game().savedGameBytes(), before) << name.toStdString();
            continue;
        }
        EXPECT_NO_THROW(game().restore(block, false)) << name.toStdString();
        EXPECT_EQ(game().savedGameBytes(), bytes) << name.toStdString();
    }
}
