/*
 * Tests the preferences record: encodePrefs and decodePrefs on bytes, then readPrefs and
 * writePrefs on a file. The byte tests check the exact encoded size and the round trip. They also
 * check that an out-of-range value resets only its own field, and that a short record resets
 * everything. The file tests go through PrefsFile, which points AppPreferences::folderForTests at
 * a temporary folder and resets the App's preferences before and after each test, so no test sees
 * another's values. They cover a first launch, a stored map scale taking effect, a damaged file, a
 * rewrite with a shorter name and a full disk.
 */
#include "app/App.h"

#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PrefsFile : public ::testing::Test {
protected:
    // The program as first started: the defaults in force, whatever ran before.
    void SetUp() override {
        AppPreferences::folderForTests = area.filePath("Brimholt");
        // Assigning to the AppPreferences base resets only the preference fields of the shared
        // App.
        static_cast<AppPreferences&>(*App::instance()) = AppPreferences();
    }
    void TearDown() override {
        // Cleared so that later tests do not use a folder that goes when area is destroyed.
        AppPreferences::folderForTests.clear();
        static_cast<AppPreferences&>(*App::instance()) = AppPreferences();
    }
    static void writeFile(const QByteArray& data) {
        // The folder is made first, since opening a file for writing does not create missing
        // folders.
        QDir().mkpath(AppPreferences::prefsFolder());
        QFile file(AppPreferences::prefsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QByteArray readFile() {
        QFile file(AppPreferences::prefsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir area;
};

} // namespace

// Seventeen is the fourteen fixed bytes plus the name's three UTF-8 bytes, as the next test's size
// check gives.
TEST(PrefsBytes, AnnWithTheDefaultsIsExactlyTheSeventeenBytes) {
    AppPreferences prefs;
    prefs.defaultUserName = QStringLiteral("Ann");
    EXPECT_EQ(prefs.encodePrefs(), bytes({0x03, 0x41, 0x6E, 0x6E, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04,
                                          0x00, 0xC8, 0x00, 0x00}));
    EXPECT_EQ(AppPreferences::decodePrefs(prefs.encodePrefs()), prefs);
}

TEST(PrefsBytes, EveryValueInRangeReadsBackAsWritten) {
    AppPreferences prefs;
    // The ë takes two UTF-8 bytes, so the expected size counts bytes, not characters.
    prefs.defaultUserName = QStringLiteral("Zoë Kowalczyk");
    prefs.msgWinCheckboxDefault = true;
    prefs.territoryControlDisplayPref = 2;
    prefs.autoStackPref = 0;
    prefs.defaultMapSize = 3;
    prefs.animationRate = 6;
    prefs.scrollRate = 350;
    prefs.backwardsScrolling = true;
    prefs.requireOptionKeyForDock = true;
    const QByteArray data = prefs.encodePrefs();
    EXPECT_EQ(data.size(), 14 + prefs.defaultUserName.toUtf8().size());
    EXPECT_EQ(AppPreferences::decodePrefs(data), prefs);

    AppPreferences noName;
    EXPECT_EQ(noName.encodePrefs().size(), 14) << "an empty name is the single length byte";
}

TEST(PrefsBytes, DamagedValuesFallBackToTheirDefaults) {
    const AppPreferences defaults;
    // Offsets after the empty name: style 2, stacking 4, scale 6, animation 8, scroll 10.
    struct Case {
        int offset;
        int value;
        int64_t AppPreferences::*field;
    };
    // Each value lies outside its field's range, some below it and some above it.
    const Case cases[] = {
        {2, 3, &AppPreferences::territoryControlDisplayPref}, {2, -1, &AppPreferences::territoryControlDisplayPref},
        {4, 3, &AppPreferences::autoStackPref},                {6, 4, &AppPreferences::defaultMapSize},
        {6, -2, &AppPreferences::defaultMapSize},              {8, 5, &AppPreferences::animationRate},
        {8, 0, &AppPreferences::animationRate},                {10, 0, &AppPreferences::scrollRate},
        {10, 20000, &AppPreferences::scrollRate},
    };
    for (const Case& c : cases) {
        AppPreferences fine = defaults;
        fine.msgWinCheckboxDefault = true; // a neighbour that must survive
        QByteArray data = fine.encodePrefs();
        // The value is written as two bytes, high byte first. For example, -1 gives 0xFF in both
        // bytes, and 20000 gives 0x4E then 0x20.
        data[c.offset] = static_cast<char>((c.value >> 8) & 0xFF);
        data[c.offset + 1] = static_cast<char>(c.value & 0xFF);
        const AppPreferences read = AppPreferences::decodePrefs(data);
        EXPECT_EQ(read.*(c.field), defaults.*(c.field)) << c.offset << " = " << c.value;
        EXPECT_TRUE(read.msgWinCheckboxDefault) << c.offset;
    }
}

TEST(PrefsBytes, ShortFilesGiveAllTheDefaults) {
    AppPreferences stored;
    stored.defaultUserName = QStringLiteral("Ann");
    stored.defaultMapSize = 3;
    const QByteArray whole = stored.encodePrefs();
    // Each of these lengths, up to 16 of the whole 17 bytes, gives the full defaults rather than a
    // partial read of the name or scale.
    for (int length : {0, 1, 3, 4, 10, 16}) {
        const AppPreferences read = AppPreferences::decodePrefs(whole.left(length));
        EXPECT_EQ(read, AppPreferences()) << length << " bytes";
    }
    // A length byte that promises more than the file holds.
    EXPECT_EQ(AppPreferences::decodePrefs(bytes({0xFF, 0x41})), AppPreferences());
}

TEST_F(PrefsFile, FirstLaunchTakesTheDefaultsAndCreatesNothing) {
    App& app = *App::instance();
    // Cleared first, so the check below shows that readPrefs put the default scale in force.
    BrimholtGlobals::mapSize = 0;
    app.readPrefs();
    EXPECT_EQ(app.autoStackPref, 1);
    EXPECT_EQ(app.defaultMapSize, 1);
    EXPECT_EQ(app.animationRate, 4);
    EXPECT_EQ(app.scrollRate, 200);
    EXPECT_EQ(app.territoryControlDisplayPref, 0);
    EXPECT_TRUE(app.defaultUserName.isEmpty());
    EXPECT_EQ(BrimholtGlobals::mapSize, 1);
    EXPECT_FALSE(QDir(AppPreferences::prefsFolder()).exists());

    QDir().mkpath(AppPreferences::prefsFolder());
    app.readPrefs();
    EXPECT_EQ(app.scrollRate, 200) << "a folder without the file is the same";
}

TEST_F(PrefsFile, StoredMapScaleIsInForceAfterReading) {
    AppPreferences stored;
    stored.defaultMapSize = 3;
    writeFile(stored.encodePrefs());
    App::instance()->readPrefs();
    EXPECT_EQ(BrimholtGlobals::mapSize, 3);
}

TEST_F(PrefsFile, DamagedFileStillStartsWithTheDefaults) {
    writeFile(bytes({0x09, 0x41}));
    App& app = *App::instance();
    // A stale value proves that reading resets every field, not only the fields it would read.
    app.defaultUserName = QStringLiteral("stale");
    app.readPrefs();
    EXPECT_EQ(static_cast<AppPreferences&>(app), AppPreferences());
    EXPECT_EQ(BrimholtGlobals::mapSize, 1);
}

TEST_F(PrefsFile, WritingAShorterNameLeavesNoStaleBytes) {
    App& app = *App::instance();
    app.defaultUserName = QStringLiteral("Maximilian");
    // The longer name goes first, so a rewrite in place would leave its tail behind the shorter
    // name.
    ASSERT_TRUE(app.writePrefs());
    app.defaultUserName = QStringLiteral("Ann");
    ASSERT_TRUE(app.writePrefs());
    const QByteArray written = readFile();
    EXPECT_EQ(written.size(), 17);
    EXPECT_EQ(written, app.encodePrefs());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(AppPreferences::prefsFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(PrefsFile, AFullDiskKeepsTheOldFileAndTellsThePlayer) {
    // Catches alerts in place of the real UI, keeping each alert's message and explanation as one
    // line.
    struct : GameUi {
        QStringList alerts;
        void gameAlertNotify(const QString& message, const QString& explanation, int) override {
            alerts << message + QStringLiteral(" | ") + explanation;
        }
    } ui;
    App& app = *App::instance();
    app.defaultUserName = QStringLiteral("Ann");
    ASSERT_TRUE(app.writePrefs());
    const QByteArray old = readFile();
    app.defaultUserName = QStringLiteral("Maximilian");
    BrimholtGlobals::registerUi(&ui);
    bool written = true;
    {
        DiskFull full(4);
        written = app.writePrefs();
    }
    // Unregistered before ui goes out of scope.
    BrimholtGlobals::registerUi(nullptr);
    EXPECT_FALSE(written);
    // The failed write left the earlier file's bytes as they were.
    EXPECT_EQ(readFile(), old);
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].startsWith(QStringLiteral("Your preferences could not be saved. | The file \"")))
        << ui.alerts[0].toStdString();
}
