// The victory announcement: each kind's headline and pictures, where the
// pictures stand, a missing picture's empty slot, and the window's keys and
// drag band.
#include "screens/victoryWindow.h"

#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/StandardLabel.h"
#include "widgets/WindowCloseBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ShippedWorld is loaded once for the whole suite. Each test registers its own WindowUi so that
// BrimholtGlobals::ui() reaches it, and TearDown removes it again before the member is destroyed.
class VictoryWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ShippedWorld::load(); }
    void SetUp() override { BrimholtGlobals::registerUi(&ui); }
    void TearDown() override {
        if (victoryWindow* w = victoryWindow::existing()) w->close();
        ShippedWorld::deleteClosedWindows();
        BrimholtGlobals::registerUi(nullptr);
    }
    static victoryWindow& announced(int kind) {
        // The window is opened through the same call the game makes, rather than by building it
        // directly.
        BrimholtGlobals::ui().announceVictory(kind);
        victoryWindow* w = victoryWindow::existing();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    WindowUi ui;
};

} // namespace

TEST_F(VictoryWindowTest, EachKindShowsItsHeadlineAndPictures) {
    struct Case {
        int kind;
        const char* headline;
        int size;
        uint64_t seed;
    };
    // Allied is drawn with two seeds so that more than one random draw is compared. The two Axis
    // kinds share pictures but differ in headline and size.
    const Case cases[] = {
        {VicTypes::alliedVictory, "Allied Victory!", 96, 1},
        {VicTypes::alliedVictory, "Allied Victory!", 96, 7},
        {VicTypes::axisMilitaryVictory, "Axis Victory!", 96, 1},
        {VicTypes::axisEconomicVictory, "Axis Economic Victory!", 70, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        // The same seed draws the same pictures.
        StandardGlobals::seedRandom(c.seed);
        const QVector<const QImage*> want = victoryWindow::picturesFor(c.kind);
        StandardGlobals::seedRandom(c.seed);
        victoryWindow& w = announced(c.kind);
        EXPECT_EQ(w.field->text(), c.headline);
        EXPECT_EQ(victoryWindow::headlineSize(c.kind), c.size);
        // The label's font may come out smaller than the headline size, but never larger.
        EXPECT_LE(w.field->font().pixelSize(), c.size);
        EXPECT_TRUE(w.field->font().bold());
        for (int i = 0; i < 3; ++i) {
            const auto* canvas = w.imageCanvases[i];
            EXPECT_TRUE(canvas->isVisibleTo(&w)) << i;
            // Equal cache keys mean the canvas holds the very same image data, not just a
            // look-alike.
            EXPECT_EQ(canvas->picture.cacheKey(), want[i]->cacheKey()) << i;
            EXPECT_EQ(canvas->size(), want[i]->size()) << i;
            const QPoint place = c.kind == VicTypes::alliedVictory ? victoryWindow::alliedPlaces[i]
                                                                   : victoryWindow::axisPlace(i, want[i]->size());
            EXPECT_EQ(canvas->pos(), place) << i;
        }
        w.close();
        // Deferred deletes are run so the closed window is gone before the next case opens
        // another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(VictoryWindowTest, AlliedPicturesAreDrawnSlotBySlot) {
    // Over many draws every slot shows both of its pictures, and the three
    // slots are drawn apart from each other.
    QSet<qint64> seen[3];
    QSet<QString> combinations;
    for (uint64_t seed = 0; seed < 64; ++seed) {
        StandardGlobals::seedRandom(seed);
        const auto pictures = victoryWindow::picturesFor(VicTypes::alliedVictory);
        QString combination;
        for (int i = 0; i < 3; ++i) {
            seen[i].insert(pictures[i]->cacheKey());
            combination += QString::number(pictures[i]->cacheKey());
        }
        combinations.insert(combination);
    }
    // Sixty-four seeds: each slot shows both of its two pictures, and all 2×2×2 = 8 combinations
    // turn up, so no slot's draw follows another's.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i].size(), 2) << i;
    EXPECT_EQ(combinations.size(), 8);
    const auto axis = victoryWindow::picturesFor(VicTypes::axisEconomicVictory);
    EXPECT_EQ(axis, victoryWindow::picturesFor(VicTypes::axisMilitaryVictory));
    EXPECT_EQ(axis[0], &VorlundTriumphant());
    EXPECT_EQ(axis[1], &AxisMight());
    EXPECT_EQ(axis[2], &CasperinSurrenders());
}

TEST_F(VictoryWindowTest, AxisPicturesAreCentredInTheirBandsHalvesCutOff) {
    struct Case {
        int slot;
        QSize picture;
        QPoint want;
    };
    // Band centres are at x 202, 489 and 776, and y 319. Half a picture's size is taken away from
    // each. For example, 202 - 421/2 = -8.5, which is cut toward zero to -8.
    const Case cases[] = {
        {0, {300, 200}, {52, 219}},   {1, {300, 200}, {339, 219}}, {2, {300, 200}, {626, 219}},
        {0, {375, 330}, {14, 154}},   // 14.5 and 154.5 cut
        {0, {421, 200}, {-8, 219}},   // -8.5 cut toward zero
        {1, {250, 200}, {364, 219}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(victoryWindow::axisPlace(c.slot, c.picture), c.want) << c.slot << " " << c.picture.width();
}

TEST_F(VictoryWindowTest, AMissingPictureLeavesItsSlotEmpty) {
    // The resources without one of the Axis pictures.
    QTemporaryDir folder;
    const QDir source(sourceResourcesFolder());
    // Files with "Map" in their name are left out of the copy as well.
    for (const QString& name : source.entryList(QDir::Files))
        if (name != QLatin1String("Axis Might.jpg") && !name.contains(QLatin1String("Map")))
            QFile::copy(source.filePath(name), QDir(folder.path()).filePath(name));
    BrimholtGlobals::setResourcesFolder(folder.path());
    // Cached pictures are dropped so that the missing file is looked up again. The same reset is
    // done after the folder is put back, for later tests.
    PictureResources::resetForTests();
    victoryWindow& w = announced(VicTypes::axisMilitaryVictory);
    EXPECT_EQ(w.field->text(), "Axis Victory!") << "the announcement goes on";
    EXPECT_TRUE(w.imageCanvases[0]->isVisibleTo(&w));
    EXPECT_FALSE(w.imageCanvases[1]->isVisibleTo(&w));
    EXPECT_TRUE(w.imageCanvases[2]->isVisibleTo(&w));
    w.close();
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    PictureResources::resetForTests();
}

TEST_F(VictoryWindowTest, EscapeClosesAfterThePressShowsOtherKeysDoNot) {
    victoryWindow& w = announced(VicTypes::alliedVictory);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Right, Qt::Key_A}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
        QCoreApplication::sendEvent(&w, &press);
        // Other keys are accepted, so they stop at the window, but they do not close it.
        EXPECT_TRUE(press.isAccepted());
        EXPECT_TRUE(w.isVisible()) << key;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &escape);
    // Escape only schedules the close; the window is gone once the deferred delete runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(victoryWindow::existing(), nullptr);
}

TEST_F(VictoryWindowTest, OnlyTheFadedEdgeDragsTheWindow) {
    victoryWindow& w = announced(VicTypes::axisEconomicVictory);
    // The band is 15 pixels wide: columns 14 and 964, and rows 14 and 589, drag, while the pixels
    // one step further in do not.
    const std::pair<QPoint, bool> presses[] = {
        {{14, 300}, true},  {{15, 300}, false}, {{963, 300}, false}, {{964, 300}, true},
        {{500, 14}, true},  {{500, 15}, false}, {{500, 588}, false}, {{500, 589}, true},
    };
    for (auto [at, drags] : presses) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        EXPECT_EQ(w.dragging.press(&press), drags) << at.x() << "," << at.y();
        w.dragging.release();
    }
}

TEST_F(VictoryWindowTest, EndingTheGameClosesTheAnnouncement) {
    announced(VicTypes::axisMilitaryVictory);
    BrimholtGlobals::ui().closeFloatingWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(victoryWindow::existing(), nullptr);
}
