// The dice tray: its face, a roll's twelve ticks, the input blocker.
#include "battlewindows/DieRollTimer.h"
#include "battlewindows/RollSurface.h"
#include "battle/Die.h"
#include "app/cheapTrickWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Ticks the tray's timer by hand until the roll has ended.
int finishRoll(RollSurface& tray) {
    int ticks = 0;
    while (tray.isRolling()) {
        tray.rollTimer()->Event_Action();
        // The cap of 100 ticks keeps a roll that never stops from hanging the test; the count then
        // exceeds twelve and the caller's expectation fails.
        if (++ticks > 100) break;
    }
    return ticks;
}

// Whether input is back: the closed blocker goes at the next deferred delete.
bool inputReleased() {
    // Flushing deferred deletes lets the blocker window that the roll closed be destroyed before
    // isOpen is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !cheapTrickWindow::isOpen();
}

QImage picture(RollSurface& tray) {
    // The tray renders off screen into an image of its own size, so its pixels can be checked
    // without showing a window.
    QImage image(tray.size(), QImage::Format_ARGB32);
    tray.render(&image);
    return image;
}

TEST(DiceTray, ARollTakesTwelveTicksOf150msThenReportsAndReleasesInput) {
    RollSurface tray;
    tray.resize(233, 166);
    for (int i = 0; i < 3; ++i) tray.dice << std::make_shared<Die>();
    // Every die gets the same result, so the face check after the roll has one known value.
    for (const auto& die : tray.dice) die->setResult(7);
    QSignalSpy done(&tray, &RollSurface::doneRolling);
    // Passing false lets the roll close the input blocker itself when it ends; the kept-blocker
    // test passes true instead.
    tray.animateDiceRoll(false);
    EXPECT_TRUE(cheapTrickWindow::isOpen()) << "input is blocked while the dice tumble";
    EXPECT_EQ(tray.rollTimer()->interval(), 150);
    // Twelve ticks of 150 ms give 1.8 seconds of tumbling.
    EXPECT_EQ(finishRoll(tray), 12);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(inputReleased());
    for (const auto& die : tray.dice) EXPECT_EQ(die->shownFace(), 7) << "every die rests on its result";
    EXPECT_EQ(tray.rollTimer()->frame(), 0) << "the count starts again for the next roll";
}

TEST(DiceTray, AnEmptyTrayStillRollsItsTwelveTicks) {
    RollSurface tray;
    QSignalSpy done(&tray, &RollSurface::doneRolling);
    // No dice and no size: the roll still runs its full count and signals once.
    tray.animateDiceRoll(false);
    EXPECT_EQ(finishRoll(tray), 12);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(inputReleased());
}

TEST(DiceTray, AKeptBlockerStaysUpAfterTheRoll) {
    RollSurface tray;
    tray.animateDiceRoll(true);
    finishRoll(tray);
    EXPECT_FALSE(inputReleased());
    // A kept blocker stays until the caller closes it by hand.
    cheapTrickWindow::closeBlocker();
    EXPECT_TRUE(inputReleased());
}

TEST(DiceTray, EachTrayCountsItsOwnTicks) {
    RollSurface a, b;
    QSignalSpy doneA(&a, &RollSurface::doneRolling), doneB(&b, &RollSurface::doneRolling);
    a.animateDiceRoll(true);
    b.animateDiceRoll(false);
    // Tray a gets six ticks and b gets eleven, one short of its end; b's twelfth tick below ends b
    // alone, and a then needs exactly six more.
    for (int i = 0; i < 6; ++i) a.rollTimer()->Event_Action();
    for (int i = 0; i < 11; ++i) b.rollTimer()->Event_Action();
    EXPECT_EQ(doneA.count(), 0);
    EXPECT_EQ(doneB.count(), 0) << "another tray's ticks never shorten this roll";
    b.rollTimer()->Event_Action();
    EXPECT_EQ(doneB.count(), 1);
    EXPECT_EQ(finishRoll(a), 6);
    EXPECT_EQ(doneA.count(), 1);
    cheapTrickWindow::closeBlocker();
    EXPECT_TRUE(inputReleased());
}

TEST(DiceTray, AHiddenTrayShowsOnlyItsFaceAndTheOwnerDrawsNothing) {
    RollSurface tray;
    tray.resize(350, 100);
    auto die = std::make_shared<Die>();
    die->p = QPointF(10, 10);
    tray.dice << die;
    int ownerDrawings = 0;
    QObject::connect(&tray, &RollSurface::paint, [&](QPainter&) { ++ownerDrawings; });
    // With this flag set, rendering draws only the grey edges and the white face and never emits
    // paint.
    tray.dontShowDiceImmediately = true;
    const QImage bare = picture(tray);
    EXPECT_EQ(ownerDrawings, 0);
    EXPECT_EQ(bare.pixelColor(0, 50), QColor(50, 50, 50)) << "grey left edge";
    EXPECT_EQ(bare.pixelColor(100, 0), QColor(50, 50, 50)) << "grey top edge";
    EXPECT_EQ(bare.pixelColor(30, 30), QColor(255, 255, 255)) << "white face, no die";

    tray.dontShowDiceImmediately = false;
    picture(tray);
    EXPECT_EQ(ownerDrawings, 1) << "the owner draws over the dice";
    // Starting a roll clears the hiding flag.
    tray.animateDiceRoll(false);
    EXPECT_FALSE(tray.dontShowDiceImmediately) << "a roll shows the dice again";
    finishRoll(tray);
    EXPECT_TRUE(inputReleased());
}

} // namespace
