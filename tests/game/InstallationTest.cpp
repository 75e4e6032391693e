// A damaged installation is found at start-up, told with one alert naming
// what is wrong, and ends start-up: nothing waits for a game to trip on it.
#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Installation.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records each alert as a pair of message and explanation, ignoring the third argument, and counts
// quit requests, so a case can check that exactly one alert was shown and start-up asked to quit
// once.
class RecordingUi : public GameUi {
public:
    void gameAlertNotify(const QString& message, const QString& explanation, int) override {
        alerts.append({message, explanation});
    }
    void quitApplication() override { ++quits; }
    QList<std::pair<QString, QString>> alerts;
    int quits = 0;
};

// The generator is seeded with 13, so every run writes the same bytes and a failing case can be
// repeated; each byte is drawn from 0 to 255.
QByteArray randomBytes(int n) {
    QByteArray b(n, 0);
    QRandomGenerator generator(13);
    for (char& c : b) c = char(generator.bounded(256));
    return b;
}

// Gives a well-formed PNG of any size, filled with one colour, so a case can hand start-up a
// picture that decodes but has the wrong dimensions.
QByteArray pngOfSize(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return out;
}

// The map data with one line of zone 10's block changed.
QByteArray mapDataWith(const QByteArray& original, int line, const QByteArray& replacement) {
    // Lines in the map data end in '\r'; split keeps empty entries, and those empty entries are
    // what separate one block from the next.
    QList<QByteArray> blocks = original.split('\r');
    // Blocks are separated by an empty line; find zone 10's first line.
    int at = 0, zone = 0;
    while (zone < 10 && at < blocks.size()) {
        if (blocks[at].isEmpty()) ++zone;
        ++at;
    }
    // Only the chosen entry changes; joining again with '\r' leaves every other byte of the file
    // as it was.
    blocks[at + line] = replacement;
    return blocks.join('\r');
}

// The alert messages the cases expect: every picture fault shares the global missing-resources
// message, while map or label data and starting units each have their own.
const QString picturesMessage = BrimholtGlobals::missingResourcesMessage;
const QString mapMessage = QStringLiteral("The map of the world could not be read.  The application must shut down.");
const QString unitsMessage = QStringLiteral("The starting units could not be read.  The application must shut down.");

// Each test works on a copy of the shipped resources in a temporary folder, so damaging a file
// never touches the source folder.
class DamagedInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        copyFolder(sourceResourcesFolder(), folder.path());
        BrimholtGlobals::registerUi(&ui);
    }
    // Points the resources folder back to an empty path and resets the readers, so the next test
    // does not start from this test's folder or cached data.
    void TearDown() override {
        BrimholtGlobals::registerUi(nullptr);
        useFolder(QString());
    }
    // Resetting the data-file readers and picture resources after the folder changes makes
    // start-up read the files again, instead of using what an earlier case had already loaded.
    static void useFolder(const QString& path) {
        BrimholtGlobals::setResourcesFolder(path);
        BrimholtGlobals::resetDataFileReaders();
        PictureResources::resetForTests();
    }
    QString pathIn(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // An unopened QFile reads as empty, so a missing file comes back as an empty array; the cases
    // assert the original is not empty before damaging it.
    QByteArray read(const QString& name) const {
        QFile f(pathIn(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Truncate matters when the damage is shorter than the original: otherwise the old tail would
    // stay in the file and it might still read as whole.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(pathIn(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir folder;
    RecordingUi ui;
};

} // namespace

// The unchanged copy must start with no alert and no quit, which shows that the failures below
// come from the damage alone.
TEST_F(DamagedInstallation, TheShippedInstallationStartsWithoutAWord) {
    useFolder(folder.path());
    EXPECT_TRUE(BrimholtGlobals::initializeAppGlobals());
    EXPECT_TRUE(ui.alerts.isEmpty());
    EXPECT_EQ(ui.quits, 0);
}

TEST_F(DamagedInstallation, EachDamageGivesItsAlertNamingTheFileAndEndsStartUp) {
    struct Case {
        const char* name;
        const char* file;        // the file changed, relative to the folder
        std::function<QByteArray(const QByteArray&)> damage; // null: removed
        QString message;
        const char* named;       // what the explanation names
    };
    // cut keeps the first half, so 1000 bytes become 500. random writes at most 4000 bytes, so a
    // 10000-byte file becomes 4000 random bytes and a 300-byte file becomes 300.
    auto cut = [](const QByteArray& b) { return b.left(b.size() / 2); };
    auto empty = [](const QByteArray&) { return QByteArray(""); };
    auto random = [](const QByteArray& b) { return randomBytes(int(std::min<qsizetype>(b.size(), 4000))); };
    const Case cases[] = {
        {"a die face removed", "Dice/17.jpg", nullptr, picturesMessage, "Dice/17.jpg"},
        {"a unit icon emptied", "Unit Icons/1/0/20.jpg", empty, picturesMessage, "Unit Icons/1/0/20.jpg"},
        {"the logo removed", "Logo.jpg", nullptr, picturesMessage, "Logo.jpg"},
        {"a map removed", "FortyPercentMap.png", nullptr, picturesMessage, "FortyPercentMap.png"},
        {"a map of random bytes", "SixtyPercentMap.png", random, picturesMessage, "SixtyPercentMap.png"},
        {"a map cut in half", "TwentyPercentMap.png", cut, picturesMessage, "TwentyPercentMap.png"},
        {"a map at the wrong scale", "FortyPercentMap.png",
         [](const QByteArray&) { return pngOfSize(2880, 1187); }, picturesMessage, "FortyPercentMap.png"},
        {"the halves of the full map unequal", "FullSizeMapEast.png",
         [](const QByteArray&) { return pngOfSize(2000, 1979); }, picturesMessage, "FullSizeMapEast.png"},
        {"no map data", "MapData.txt", nullptr, mapMessage, "MapData.txt"},
        {"map data emptied", "MapData.txt", empty, mapMessage, "MapData.txt"},
        {"map data cut", "MapData.txt", cut, mapMessage, "MapData.txt"},
        {"map data of random bytes", "MapData.txt", random, mapMessage, "MapData.txt"},
        {"a base point of 1e300", "MapData.txt",
         [](const QByteArray& b) { return mapDataWith(b, 4, "1e300~100~0~0"); }, mapMessage, "MapData.txt"},
        {"a base point off the picture", "MapData.txt",
         [](const QByteArray& b) { return mapDataWith(b, 4, "961~100~0~0"); }, mapMessage, "MapData.txt"},
        {"zones worth 999999999", "MapData.txt",
         [](const QByteArray& b) { return mapDataWith(b, 3, "999999999"); }, mapMessage, "MapData.txt"},
        {"no label data", "LabelData.txt", nullptr, mapMessage, "LabelData.txt"},
        {"label data emptied", "LabelData.txt", empty, mapMessage, "LabelData.txt"},
        {"label data cut", "LabelData.txt", cut, mapMessage, "LabelData.txt"},
        {"label data of random bytes", "LabelData.txt", random, mapMessage, "LabelData.txt"},
        {"a label at 99999999999", "LabelData.txt",
         [](const QByteArray& b) {
             QList<QByteArray> lines = b.split('\r');
             lines[1] = "99999999999~" + lines[1].split('~').value(1);
             return lines.join('\r');
         },
         mapMessage,
         "LabelData.txt"},
        {"no starting units", "StartingUnitsData", nullptr, unitsMessage, "StartingUnitsData"},
        {"starting units emptied", "StartingUnitsData", empty, unitsMessage, "StartingUnitsData"},
        {"starting units cut in a record", "StartingUnitsData",
         [](const QByteArray& b) { return b.left(b.indexOf('\r', b.size() / 2) + 6); }, unitsMessage,
         "StartingUnitsData"},
        {"starting units of random bytes", "StartingUnitsData", random, unitsMessage, "StartingUnitsData"},
        {"starting units with a \"~~\" short of a byte", "StartingUnitsData",
         [](const QByteArray& b) { return QByteArray(b).replace("False~~6", "False~6"); }, unitsMessage,
         "StartingUnitsData"},
        {"starting units with a stack of 1.5", "StartingUnitsData",
         [](const QByteArray& b) { return QByteArray(b).replace("False~~6", "False~~1.5"); }, unitsMessage,
         "StartingUnitsData"},
    };
    // Each case damages one file, runs start-up, checks the result and then writes the original
    // back, so the damage from one case never carries into the next.
    for (const Case& c : cases) {
        const QByteArray original = read(QString::fromUtf8(c.file));
        ASSERT_FALSE(original.isEmpty()) << c.name;
        // A null damage function means the file is removed instead of rewritten.
        if (c.damage) write(QString::fromUtf8(c.file), c.damage(original));
        else QFile::remove(pathIn(QString::fromUtf8(c.file)));
        ui.alerts.clear();
        ui.quits = 0;
        // Must run after the damage is written, so that start-up reads the damaged file and not
        // readers cached from the previous case.
        useFolder(folder.path());
        EXPECT_FALSE(BrimholtGlobals::initializeAppGlobals()) << c.name;
        ASSERT_EQ(ui.alerts.size(), 1) << c.name;
        EXPECT_EQ(ui.alerts[0].first, c.message) << c.name;
        EXPECT_TRUE(ui.alerts[0].second.contains(QString::fromUtf8(c.named)))
            << c.name << ": " << ui.alerts[0].second.toStdString();
        // Every character of the explanation must print and it is capped at 400 characters, so
        // random or cut bytes from a damaged file cannot reach the alert as raw text.
        for (QChar ch : ui.alerts[0].second) EXPECT_TRUE(ch.isPrint()) << c.name << " quotes what does not print";
        EXPECT_LE(ui.alerts[0].second.size(), 400) << c.name;
        EXPECT_EQ(ui.quits, 1) << c.name;
        write(QString::fromUtf8(c.file), original);
    }
}

// Start-up reads the pictures' headers and checks that the files are whole;
// the pixels are decoded beside the rest, and a picture that does not decode
// is named before play.
TEST_F(DamagedInstallation, APictureThatLooksWholeButDoesNotDecodeIsNamedBeforePlay) {
    // Start-up still succeeds with no alert here; the picture is named only through
    // firstUndecodable, and its accessor gives a null image.
    write(QStringLiteral("TwentyPercentMap.png"), pngWithPixelsZeroed(read(QStringLiteral("TwentyPercentMap.png"))));
    useFolder(folder.path());
    EXPECT_TRUE(BrimholtGlobals::initializeAppGlobals());
    EXPECT_TRUE(ui.alerts.isEmpty());
    EXPECT_EQ(PictureResources::firstUndecodable(), QStringLiteral("TwentyPercentMap.png"));
    EXPECT_TRUE(TwentyPercentMap().isNull());
}

// A resources path that does not exist gives the pictures message, with one alert and one quit.
TEST_F(DamagedInstallation, NoResourcesFolderAtAllIsToldToo) {
    useFolder(QDir(folder.path()).filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(BrimholtGlobals::initializeAppGlobals());
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts[0].first, picturesMessage);
    EXPECT_EQ(ui.quits, 1);
}
