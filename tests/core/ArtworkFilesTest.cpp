// The shipped pictures: every file the program opens is there, at the size
// the windows and pieces are laid out for.
#include "support/TestSupport.h"
#include "world/PowerInfo.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString resource(const QString& name) { return QDir(sourceResourcesFolder()).filePath(name); }

// The size of a picture file without decoding it; invalid when it can't be read.
QSize sizeOf(const QString& name) {
    QImageReader reader(resource(name));
    return reader.canRead() ? reader.size() : QSize();
}

QString iconFolder(int type, int size) { return QStringLiteral("Unit Icons/%1/%2/").arg(type).arg(size); }

} // namespace

TEST(ArtworkFiles, PictureResourcesHaveTheirLaidOutSizes) {
    const struct {
        const char* file;
        int w, h;
    } cases[] = {
        // National symbols: copied unscaled at 84 (and the small cross at 15).
        {"USSRIcon.jpg", 84, 84}, {"GermanyIcon.jpg", 84, 84}, {"UKIcon.jpg", 84, 84},
        {"JapanIcon.jpg", 84, 84}, {"USAIcon.jpg", 84, 84}, {"SmallGermanyIcon.jpg", 15, 15},
        // The battle board's side bars fill their 30 × 272 interiors.
        {"AttLabel.jpg", 30, 272}, {"DefLabel.jpg", 30, 272},
        // The about box's canvases and the maker's logo.
        {"AboutMap.jpg", 300, 300}, {"Blitz.jpg", 188, 132}, {"Newspaper.jpg", 259, 135}, {"Quillon.png", 169, 77},
        // The logo fills the 160-pixel logo canvases.
        {"Logo.jpg", 160, 160}, {"LogoMask.jpg", 160, 160},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeOf(c.file), QSize(c.w, c.h)) << c.file;
}

TEST(ArtworkFiles, MaskedPicturesMatchTheirMasks) {
    for (auto [icon, mask] : {std::pair{"ComplexIcon.jpg", "ComplexMask.jpg"},
                              {"SmallComplexIcon.jpg", "SmallComplexMask.jpg"}, {"Logo.jpg", "LogoMask.jpg"}}) {
        EXPECT_TRUE(sizeOf(icon).isValid()) << icon;
        EXPECT_EQ(sizeOf(icon), sizeOf(mask)) << icon;
    }
    // The purchase button shows the small complex from (5, 3) in a 30-pixel square.
    const QSize small = sizeOf("SmallComplexIcon.jpg");
    EXPECT_GE(small.width(), 35);
    EXPECT_GE(small.height(), 33);
}

TEST(ArtworkFiles, BattleBoardCasualtyLabelStaysInsideTheFrame) {
    // Drawn at (434, 135) on a board whose frame line is at x 454 and whose
    // columns end at y 453.
    const QSize s = sizeOf("CasuLabel.jpg");
    ASSERT_TRUE(s.isValid());
    EXPECT_LE(434 + s.width(), 454);
    EXPECT_LE(135 + s.height(), 454);
}

TEST(ArtworkFiles, VictoryPicturesFitTheirPlaces) {
    // Allied pictures stand 33 pixels inside a 316-pixel column, the lowest
    // at y 275, and must clear the symbols at y 484; Axis pictures are
    // centred in bands 374 wide and 329 high.
    for (const char* file : {"UnconditionalSurrender.jpg", "VictoryNaziSurrender.jpg", "Flags.jpg",
                             "VictoryFireworks.jpg", "Iwo Jima.jpg", "Japanese Accept Terms.jpg"}) {
        const QSize s = sizeOf(file);
        ASSERT_TRUE(s.isValid()) << file;
        EXPECT_LE(s.width(), 316 - 33 - 33) << file;
        EXPECT_LE(275 + s.height(), 484) << file;
    }
    for (const char* file : {"Vorlund Triumphant.jpg", "Axis Might.jpg", "CasperinSurrenders.jpg"}) {
        const QSize s = sizeOf(file);
        ASSERT_TRUE(s.isValid()) << file;
        EXPECT_LE(s.width(), 374) << file;
        EXPECT_LE(s.height(), 329) << file;
    }
}

TEST(ArtworkFiles, NinetySixDieFacesOfOneSize) {
    // The tray lays dice out for 42-pixel faces.
    for (int n = 0; n < 96; ++n) EXPECT_EQ(sizeOf(QStringLiteral("Dice/%1.jpg").arg(n)), QSize(42, 42)) << n;
}

TEST(ArtworkFiles, ColumnLabelsCoverTheirBadges) {
    for (int side = 0; side < 2; ++side)
        for (int v = 1; v <= 5; ++v)
            EXPECT_EQ(sizeOf(QStringLiteral("Column Labels/%1/%2.jpg").arg(side).arg(v)), QSize(34, 34)) << side << v;
}

TEST(ArtworkFiles, EveryUnitIconIsThereWithAMaskOfItsSize) {
    const QRegularExpression iconName(QStringLiteral("^[0-4][0-3]\\.jpg$"));
    for (int type = 0; type < 9; ++type)
        for (int size = 0; size < 2; ++size) {
            const QString folder = iconFolder(type, size);
            // Every visible file of a size folder is read as power and facing.
            const QStringList files = QDir(resource(folder)).entryList(QDir::Files);
            EXPECT_FALSE(files.isEmpty()) << qPrintable(folder);
            for (const QString& f : files) EXPECT_TRUE(iconName.match(f).hasMatch()) << qPrintable(folder + f);
            for (int facing = 0; facing < 4; ++facing) {
                const QSize mask = sizeOf(folder + QStringLiteral("Masks/%1.jpg").arg(facing));
                ASSERT_TRUE(mask.isValid()) << qPrintable(folder) << facing;
                EXPECT_LE(mask.width(), 82);
                EXPECT_LE(mask.height(), 82);
                for (int power = 0; power < 5; ++power) {
                    // The gun's east and west pictures of power 0 serve every power.
                    const int from = type == 8 && facing < 2 ? 0 : power;
                    EXPECT_EQ(sizeOf(folder + QStringLiteral("%1%2.jpg").arg(from).arg(facing)), mask)
                        << qPrintable(folder) << power << facing;
                }
            }
        }
}

TEST(ArtworkFiles, UnitIconsFitTheBoardAndTheBadges) {
    // Small infantry and tanks are the 20-pixel-wide pictures the count badge is placed for.
    for (int type : {0, 1})
        for (int facing : {0, 1})
            EXPECT_EQ(sizeOf(iconFolder(type, 0) + QStringLiteral("0%1.jpg").arg(facing)).width(), 20) << type;
    // Two attacking transports (facing up) stand side by side in the 54-pixel strip.
    EXPECT_LE(sizeOf(iconFolder(5, 1) + "02.jpg").width() * 2, 54);
    // Small pictures are never larger than large ones.
    for (int type = 0; type < 9; ++type)
        for (int facing = 0; facing < 4; ++facing) {
            const QString name = QStringLiteral("Masks/%1.jpg").arg(facing);
            const QSize small = sizeOf(iconFolder(type, 0) + name), large = sizeOf(iconFolder(type, 1) + name);
            EXPECT_TRUE(small.width() <= large.width() && small.height() <= large.height()) << type << facing;
        }
}

TEST(ArtworkFiles, StackBadgesTakeThePowersColour) {
    // The count badge is painted in the colour of the picture's top-left
    // pixel, which the mask hides.
    for (int type : {0, 1})
        for (int size = 0; size < 2; ++size)
            for (int power = 0; power < 5; ++power)
                for (int facing : {0, 1}) {
                    const QImage pic(resource(iconFolder(type, size) + QStringLiteral("%1%2.jpg").arg(power).arg(facing)));
                    const QImage mask(resource(iconFolder(type, size) + QStringLiteral("Masks/%1.jpg").arg(facing)));
                    ASSERT_FALSE(pic.isNull() || mask.isNull());
                    const QColor got = pic.pixelColor(0, 0), want = QColor(powerInfoTable[power].mapColor);
                    EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                                  std::abs(got.blue() - want.blue()),
                              12)
                        << type << size << power << facing;
                    EXPECT_GT(qGray(mask.pixel(0, 0)), 240) << "the corner is hidden";
                }
}

TEST(ArtworkFiles, CargoAndFightersSitOnTheirShips) {
    // The middle of each cargo icon of a transport heading east or west, and
    // each landing spot of a carrier, falls on the ship's visible pixels.
    auto onShip = [](const QImage& mask, QPoint pt) {
        return mask.rect().contains(pt) && qGray(mask.pixel(pt)) < 128;
    };
    for (int size = 0; size < 2; ++size) {
        const bool large = size == 1;
        for (int facing : {0, 1}) {
            const QImage mask(resource(iconFolder(5, size) + QStringLiteral("Masks/%1.jpg").arg(facing)));
            ASSERT_FALSE(mask.isNull());
            const double w = mask.width(), icon = large ? 12 : 9, e = large ? 6 : 4;
            for (int slot = 0; slot < 2; ++slot) {
                const double f = (large ? 13 : 7) + 12 * slot;
                const int dx = int(facing == 0 ? f - w / 2 : w / 2 - f - 10);
                const QPoint centre(mask.width() / 2 + dx + int(icon / 2), mask.height() / 2 + int(e) + int(icon / 2));
                EXPECT_TRUE(onShip(mask, centre)) << "transport size " << size << " facing " << facing << " slot " << slot;
            }
        }
        for (int facing = 0; facing < 4; ++facing) {
            const QImage mask(resource(iconFolder(7, size) + QStringLiteral("Masks/%1.jpg").arg(facing)));
            ASSERT_FALSE(mask.isNull());
            const int b = large ? 18 : 13, c = large ? 19 : 11;
            const QPoint mid(mask.width() / 2, mask.height() / 2);
            const QPoint spots[4][2] = {{{-b, -1}, {c, -1}}, {{b, 1}, {-c, 1}}, {{1, -b}, {1, c}}, {{-1, b}, {-1, -c}}};
            for (int slot = 0; slot < 2; ++slot)
                EXPECT_TRUE(onShip(mask, mid + spots[facing][slot])) << "carrier size " << size << " facing " << facing << " slot " << slot;
        }
    }
}
