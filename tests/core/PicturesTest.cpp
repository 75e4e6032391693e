/*
 * Loads the game's pictures from a temporary resources folder filled with PNG content under the
 * game's file names. It covers unit icons cut by their masks, die faces, column labels, pictures
 * loaded on first use, masked icons and national symbols. It also checks the pixels drawn by the
 * window backgrounds, the conversion to colour tables, and how big pictures reuse their memory.
 * RecordingUi captures the fatal alert and the quit request, so a missing picture can be tested
 * without ending the run. The fixture resets the resource caches and picture tables both before
 * and after each test, so no picture read in one test carries into the next.
 */
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace BrimholtGlobals;

namespace {

// Counts the fatal alerts and quits instead of showing them.
class RecordingUi : public GameUi {
public:
    // Keeps each message and the icon of the last one; the second argument is ignored.
    void gameAlertNotify(const QString& message, const QString&, int icon) override {
        messages.append(message);
        lastIcon = icon;
    }
    void quitApplication() override { ++quits; }
    QStringList messages;
    int lastIcon = 0;
    int quits = 0;
};

// An opaque RGB32 picture of one colour; callers pass RGB values without alpha, which RGB32
// ignores.
QImage solid(int w, int h, QRgb colour) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A small resources folder written picture by picture.
class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        setResourcesFolder(folder.path());
        registerUi(&ui);
        PictureResources::resetForTests();
        clearTables();
    }
    void TearDown() override {
        registerUi(nullptr);
        setResourcesFolder(QString());
        PictureResources::resetForTests();
        clearTables();
    }
    // Nulls every unit icon across all four index levels and empties the die faces.
    static void clearTables() {
        for (auto& a : unitIcons)
            for (auto& b : a)
                for (auto& c : b)
                    for (QImage& d : c) d = QImage();
        dieFaces.clear();
    }
    void save(const QString& path, const QImage& picture) {
        const QString full = QDir(folder.path()).filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        // Lossless content under any name: Qt reads a picture by its content.
        ASSERT_TRUE(picture.save(full, "PNG")) << qPrintable(path);
    }
    void remove(const QString& path) { QFile::remove(QDir(folder.path()).filePath(path)); }

    // Every icon a piece may ask for, 4 x 4 pixels, with a mask per facing
    // that hides the right half.
    void writeFullUnitIcons() {
        // White with the left two columns black; black shows the picture and white hides it.
        QImage halfMask = solid(4, 4, 0xFFFFFF);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) halfMask.setPixel(x, y, 0x000000);
        // Types 0 to 8 and sizes 0 and 1 each get masks for facings 0 to 3. The anti-aircraft type
        // gets icons for power 0 only, and every other type gets icons for powers 0 to 4, one per
        // facing that facingsOf reports.
        for (int t = 0; t < 9; ++t)
            for (int s = 0; s < 2; ++s) {
                const QString sizeFolder = QStringLiteral("Unit Icons/%1/%2/").arg(t).arg(s);
                for (int f = 0; f < 4; ++f) save(sizeFolder + QStringLiteral("Masks/%1.jpg").arg(f), halfMask);
                const int powers = t == UnitTypes::antiAircraft ? 1 : 5;
                for (int p = 0; p < powers; ++p)
                    for (int f = 0; f < facingsOf(t); ++f)
                        save(sizeFolder + QStringLiteral("%1%2.jpg").arg(p).arg(f), solid(4, 4, 0x102030 * (p + 1)));
            }
    }

    QTemporaryDir folder;
    RecordingUi ui;
};

} // namespace

TEST_F(PictureFolder, UnitIconsCarryTheirMasksAndTheGunServesEveryPower) {
    writeFullUnitIcons();
    // A hidden file is no icon, even with a power's digits.
    save(QStringLiteral("Unit Icons/0/0/.00.jpg"), solid(4, 4, 0xFF0000));
    ASSERT_TRUE(loadUnitIcons());
    EXPECT_TRUE(ui.messages.isEmpty());

    // Indexed as [type][power][facing][size].
    const QImage& infantry = unitIcons[0][0][0][0];
    EXPECT_EQ(qAlpha(infantry.pixel(0, 0)), 255) << "the mask's black shows the picture";
    EXPECT_EQ(qAlpha(infantry.pixel(3, 0)), 0) << "the mask's white hides it";
    EXPECT_NE(qRed(infantry.pixel(0, 0)), 0xFF) << "the hidden file was not taken";

    // Powers 1 to 4 of type 8 must hold the same icons as power 0, at every facing and size
    // checked.
    for (int q = 1; q < 5; ++q)
        for (int s = 0; s < 2; ++s)
            for (int f = 0; f < 2; ++f)
                EXPECT_EQ(unitIcons[8][q][f][s], unitIcons[8][0][f][s]) << q << "," << f << "," << s;
}

TEST_F(PictureFolder, AMaskFolderWithoutAFacingKeepsTheMaskReadBefore) {
    writeFullUnitIcons();
    // Battleship large icons (type 6, size 1) lose their facing-2 mask: the
    // mask of the folder read before (type 6, size 0) stands in.
    remove(QStringLiteral("Unit Icons/6/1/Masks/2.jpg"));
    // Black only in column 0, so this mask hides column 1, unlike the half mask.
    QImage leftQuarter = solid(4, 4, 0xFFFFFF);
    for (int y = 0; y < 4; ++y) leftQuarter.setPixel(0, y, 0x000000);
    save(QStringLiteral("Unit Icons/6/0/Masks/2.jpg"), leftQuarter);
    ASSERT_TRUE(loadUnitIcons());
    EXPECT_EQ(qAlpha(unitIcons[6][1][2][1].pixel(1, 0)), 0) << "the carried-over mask hides column 1";
    EXPECT_EQ(qAlpha(unitIcons[6][1][3][1].pixel(1, 0)), 255) << "its own facing-3 mask shows column 1";
}

// Each case rewrites a complete folder, checks that the loader succeeds, removes one file or
// folder, and then expects exactly one alert with icon -1 and one quit.
TEST_F(PictureFolder, EveryMissingPictureEndsStartUpWithTheAlert) {
    const QString missing = QStringLiteral("Some application resources could not be found.  The application must "
                                           "shut down.");
    struct Case {
        const char* what;
        const char* removed;
        bool (*loader)();
    };
    const Case cases[] = {
        {"a unit icon", "Unit Icons/4/1/32.jpg", loadUnitIcons},
        {"a type folder", "Unit Icons/7", loadUnitIcons},
        {"die face 95", "Dice/95.jpg", loadDiceIcons},
        {"a column label", "Column Labels/1/5.jpg", loadColumnLabels},
    };
    for (const Case& c : cases) {
        // Rewritten every round, because the previous case removed something.
        writeFullUnitIcons();
        for (int n = 0; n < 96; ++n) save(QStringLiteral("Dice/%1.jpg").arg(n), solid(8, 8, 0xFFFFFF));
        for (int i = 0; i < 2; ++i)
            for (int v = 1; v <= 5; ++v) save(QStringLiteral("Column Labels/%1/%2.jpg").arg(i).arg(v), solid(34, 34, 0));
        EXPECT_TRUE(c.loader()) << c.what << " present";
        const QString path = QDir(folder.path()).filePath(QString::fromUtf8(c.removed));
        // A type folder is removed with everything in it; a single picture is removed as a file.
        if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
        else QFile::remove(path);
        ui.messages.clear();
        ui.quits = 0;
        EXPECT_FALSE(c.loader()) << c.what;
        EXPECT_EQ(ui.messages, QStringList{missing}) << c.what;
        EXPECT_EQ(ui.lastIcon, -1);
        EXPECT_EQ(ui.quits, 1) << c.what;
    }
}

TEST_F(PictureFolder, DieFacesAndColumnLabelsFillTheirTables) {
    // Face 95 is black and all the others white, so a dark face 95 shows that face n is stored at
    // index n.
    for (int n = 0; n < 96; ++n) save(QStringLiteral("Dice/%1.jpg").arg(n), solid(8, 8, n == 95 ? 0 : 0xFFFFFF));
    QImage glyph = solid(34, 34, 0xFFFFFF);
    glyph.setPixel(17, 17, 0x000000);
    for (int i = 0; i < 2; ++i)
        for (int v = 1; v <= 5; ++v) save(QStringLiteral("Column Labels/%1/%2.jpg").arg(i).arg(v), glyph);
    ASSERT_TRUE(loadDiceIcons());
    ASSERT_EQ(dieFaces.size(), 96);
    EXPECT_LT(qRed(dieFaces[95].pixel(0, 0)), 20) << "face n at index n";
    ASSERT_TRUE(loadColumnLabels());
    // File 1/5.jpg lands at [1][4]: label values 1 to 5 take indexes 0 to 4.
    const QImage& label = columnLabels[1][4];
    EXPECT_EQ(label.size(), QSize(34, 34));
    // The label's white turns clear and its black stays opaque.
    EXPECT_EQ(qAlpha(label.pixel(17, 17)), 255) << "the glyph shows";
    EXPECT_EQ(qAlpha(label.pixel(0, 0)), 0) << "the rest is clear";
}

TEST_F(PictureFolder, PictureResourcesAreLoadedOnceAndMissingOnesRetried) {
    // With no file the accessor returns a null picture; once the file exists, the next call loads
    // it and returns the same object each time.
    EXPECT_TRUE(AboutMap().isNull());
    save(QStringLiteral("AboutMap.jpg"), solid(6, 4, 0x808080));
    EXPECT_FALSE(AboutMap().isNull()) << "a missing file is tried again at the next call";
    EXPECT_EQ(&AboutMap(), &AboutMap());
    save(QStringLiteral("Iwo Jima.jpg"), solid(3, 3, 0));
    EXPECT_FALSE(IwoJima().isNull()) << "names with spaces are taken as they stand";
    EXPECT_TRUE(Logo().isNull()) << "a masked icon without its file is null too: the alert draws without it";
    // Several files are missing here; the check names only the first in its own order.
    EXPECT_EQ(PictureResources::firstUnreadable(), QStringLiteral("Quillon.png")) << "the first in the check's order";
}

TEST_F(PictureFolder, MaskedIconsAndTheWhiteOfTheMakersLogo) {
    QImage mask = solid(4, 2, 0xFFFFFF);
    mask.setPixel(0, 0, 0x000000);
    save(QStringLiteral("LogoMask.jpg"), mask);
    save(QStringLiteral("Logo.jpg"), solid(4, 2, 0x3050A0));
    const QImage& logo = Logo();
    // As with unit icons, mask black shows and mask white hides.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(logo.pixel(1, 0)), 0);
    EXPECT_EQ(&Logo(), &logo) << "the masked copy is handed out again";

    QImage quillon = solid(2, 1, 0xFFFFFF);
    quillon.setPixel(1, 0, 0xFEFEFE);
    save(QStringLiteral("Quillon.png"), quillon);
    // Only exact white (0xFFFFFF) becomes clear; 0xFEFEFE stays opaque.
    EXPECT_EQ(qAlpha(Quillon().pixel(0, 0)), 0) << "pure white is see-through";
    EXPECT_EQ(qAlpha(Quillon().pixel(1, 0)), 255) << "near-white stays";
}

TEST_F(PictureFolder, NationalSymbolsPickTheirSourceAndDiameter) {
    // Germany's ordinary symbol is red, the small one blue; each 84 pixels.
    save(QStringLiteral("GermanyIcon.jpg"), solid(84, 84, 0xC00000));
    save(QStringLiteral("SmallGermanyIcon.jpg"), solid(15, 15, 0x0000C0));
    // The top-left 42x42 quarter is yellow and the rest green, so the quarter's edge shows whether
    // the picture was resampled.
    QImage quarters = solid(84, 84, 0x00C000);
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 42; ++x) quarters.setPixel(x, y, 0xC0C000);
    save(QStringLiteral("USSRIcon.jpg"), quarters);

    const QImage small = nationalSymbol(Powers::germany, 15);
    EXPECT_EQ(small.size(), QSize(15, 15));
    EXPECT_GT(qBlue(small.pixel(7, 7)), 150) << "diameter 15 takes the small German picture";
    // Diameter 21 takes the ordinary red picture rather than the small one.
    EXPECT_GT(qRed(nationalSymbol(Powers::germany, 21).pixel(10, 10)), 150);
    EXPECT_EQ(qAlpha(small.pixel(0, 0)), 0) << "outside the disc is clear";

    // At 84 the picture is copied, not scaled: the quarter's edge stays at 42.
    const QImage full = nationalSymbol(Powers::soviet, 84);
    EXPECT_GT(qRed(full.pixel(41, 41)), 150);
    EXPECT_LT(qRed(full.pixel(42, 42)), 60);
    // The neutral power has no symbol and throws BrimholtError.
    EXPECT_THROW(nationalSymbol(Powers::neutral, 21), BrimholtError);
}

// Worked, along one edge: x = 0 reads (5,10,0), x = 14 reads (103,52,0), x = 15 is the black
// frame, and from x = 16 the grey is untouched. The other side mirrors this at 85 and 84.
TEST(WindowFaces, FadingEdgesDarkenOutwardsInsideABlackFrame) {
    QImage area(100, 100, QImage::Format_RGB32);
    area.fill(0xC8C8C8);
    {
        QPainter g(&area);
        drawFadingEdges(g);
    }
    const struct {
        int x, y;
        QRgb want;
    } cases[] = {
        {0, 50, qRgb(5, 10, 0)},    {14, 50, qRgb(103, 52, 0)}, {50, 0, qRgb(5, 10, 0)},
        {99, 99, qRgb(5, 10, 0)},   {85, 50, qRgb(103, 52, 0)}, {7, 30, qRgb(110 - 56, 55 - 24, 0)},
        {15, 15, qRgb(0, 0, 0)},    {84, 84, qRgb(0, 0, 0)},    {15, 60, qRgb(0, 0, 0)},
        {84, 20, qRgb(0, 0, 0)},    {16, 16, 0xFFC8C8C8},       {50, 50, 0xFFC8C8C8},
    };
    // Alpha is forced to 0xFF on both sides, so only RGB is compared.
    for (const auto& c : cases) EXPECT_EQ(area.pixel(c.x, c.y) | 0xFF000000, c.want | 0xFF000000) << c.x << "," << c.y;
}

TEST(WindowFaces, CombatBackgroundHasItsHalvesAndSeam) {
    QImage area(200, 150, QImage::Format_ARGB32);
    {
        QPainter g(&area);
        drawCombatWindowBackground(g);
    }
    // The left half is olive at x = 40 and the right half sand at x = 160.
    EXPECT_EQ(area.pixel(40, 75) | 0xFF000000, qRgb(72, 76, 50)) << "left half olive";
    EXPECT_EQ(area.pixel(160, 75) | 0xFF000000, qRgb(190, 140, 75)) << "right half sand";
    EXPECT_EQ(area.pixel(0, 0) | 0xFF000000, qRgb(5, 10, 0)) << "fading edge on top";
    // In the seam at x = 80 (left edge L), the first red band lies between
    // o = 45 and 50.
    EXPECT_EQ(area.pixel(81, 48) | 0xFF000000, qRgb(200, 0, 0));
    // At y = 40, above the red band, the seam still shows the left half's olive.
    EXPECT_EQ(area.pixel(81, 40) | 0xFF000000, qRgb(72, 76, 50));
}

TEST(ShippedPictures, EveryPictureTheGameNeedsIsThere) {
    RecordingUi ui;
    registerUi(&ui);
    // Uses the real resources folder, which must pass both the read check and the decode check.
    setResourcesFolder(sourceResourcesFolder());
    PictureResources::resetForTests();
    EXPECT_EQ(PictureResources::firstUnreadable(), QString());
    EXPECT_EQ(PictureResources::firstUndecodable(), QString());
    // Pictures only checked at start-up are decoded when first asked for,
    // and then kept.
    const QImage* const victoryPictures[] = {&IwoJima(), &VorlundTriumphant(), &Flags()};
    // Victory pictures are decoded when first asked for and then kept at the same address.
    for (const QImage* picture : victoryPictures) EXPECT_EQ(picture->size(), QSize(250, 200));
    EXPECT_EQ(&IwoJima(), victoryPictures[0]);
    EXPECT_EQ(qAlpha(Logo().pixel(0, 0)), 0) << "the mask read with its icon";
    PictureResources::resetForTests();
    // After the caches are reset, the tables load with no alert, including all 96 die faces.
    EXPECT_TRUE(loadPictureTables());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(dieFaces.size(), 96);
    setResourcesFolder(QString());
    registerUi(nullptr);
}

// A picture of a few colours is kept with one byte a pixel and a table of
// them, every colour exact and put back exactly; one of more than 256
// colours cannot be.
TEST(ColourTables, FewColoursAreKeptExactlyAndTooManyAreRefused) {
    // Three colours, two of which differ by one step of blue, so every colour must stay exact.
    QImage few(7, 3, QImage::Format_RGB32);
    few.fill(qRgb(1, 2, 3));
    few.setPixel(4, 1, qRgb(200, 255, 255));
    few.setPixel(6, 2, qRgb(1, 2, 4));
    QImage table;
    ASSERT_TRUE(intoColourTable(few, table));
    EXPECT_EQ(table.format(), QImage::Format_Indexed8);
    EXPECT_EQ(table.colorCount(), 3);
    EXPECT_TRUE(table.convertToFormat(QImage::Format_RGB32) == few);
    QImage back(few.size(), QImage::Format_RGB32);
    // copyPixels expands the table into a picture made beforehand, of the same size and in RGB32.
    copyPixels(table, back);
    EXPECT_TRUE(back == few) << "expanded in place";

    QImage many(300, 1, QImage::Format_RGB32);
    // 300 distinct colours, as red x % 256 with green x / 256, which is more than a table of 256
    // can hold.
    for (int x = 0; x < 300; ++x) many.setPixel(x, 0, qRgb(x % 256, x / 256, 0));
    EXPECT_FALSE(intoColourTable(many, table));
}

// A big picture made again at another size takes the memory it had, or
// another big picture's that went, so a change of scale and back fills no
// new memory; but never memory someone else still holds, whose pixels stay.
TEST(PictureMemory, BigPicturesUseTheirMemoryAgainAndNeverAHeldOne) {
    const QSize full(4800, 2260), smaller(2880, 1356);
    // What earlier work left spare is taken first: a picture takes the
    // smallest spare block that holds it, and only its own must be there.
    std::vector<QImage> earlier;
    // Spare blocks are taken up with 1024x1024 pictures kept alive in earlier, so the picture
    // below can only get its memory back from its own released block.
    while (sparePictureMemory() > 0) {
        earlier.emplace_back();
        reshapePicture(earlier.back(), QSize(1024, 1024), QImage::Format_RGB32);
    }
    QImage picture;
    reshapePicture(picture, full, QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    const uchar* memory = picture.constBits();
    for (const QSize size : {smaller, full}) {
        reshapePicture(picture, size, QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), size);
        EXPECT_EQ(picture.constBits(), memory) << "at " << size.width();
    }
    // 2880 is a multiple of 4, so an Indexed8 row needs no padding and bytesPerLine equals the
    // width.
    reshapePicture(picture, smaller, QImage::Format_Indexed8);
    EXPECT_EQ(picture.bytesPerLine(), smaller.width());
    EXPECT_EQ(picture.constBits(), memory) << "one byte a pixel";

    picture.fill(7);
    // The copy shares the picture's memory, so the next reshape must take other memory.
    const QImage held = picture;
    reshapePicture(picture, smaller, QImage::Format_Indexed8);
    EXPECT_NE(picture.constBits(), held.constBits());
    picture.fill(9);
    EXPECT_EQ(held.pixelIndex(100, 100), 7) << "the held copy keeps its pixels";

    // What goes is kept for use again, and only so much of it.
    picture = QImage();
    EXPECT_GT(sparePictureMemory(), 0);
    std::vector<QImage> many(8);
    for (QImage& p : many) reshapePicture(p, smaller, QImage::Format_RGB32);
    many.clear();
    // A cap of four blocks of 44 MiB each; a 4800x2260 RGB32 picture takes 43,392,000 bytes, which
    // fits in one.
    EXPECT_LE(sparePictureMemory(), qsizetype(4) * 44 * 1024 * 1024);
}
