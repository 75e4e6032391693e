// The pieces every panel over the game shares: which key presses which
// button and which go on, closing by a button, and dragging by the band with
// the menu bar following the pointer elsewhere.
#include "frontend/DialogPanel.h"
#include "frontend/PanelWindow.h"

#include "app/MenuBar1.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A panel of 200 by 100 dragged by its top 20 pixels, with both buttons,
// writing down the keys it passes on.
class TestPanel : public PanelWindow<QWidget> {
public:
    // The band predicate marks only points with y below 20 as draggable, so (50, 10) starts a drag
    // and (50, 50) does not; menuOwner defaults to null, so panels built without one report no
    // menu bar owner.
    explicit TestPanel(QWidget* menuOwner = nullptr)
        : PanelWindow(nullptr, Qt::Tool, [](QPoint at) { return at.y() < 20; }), menuOwner(menuOwner) {
        setFixedSize(200, 100);
        escape = new CustomButton(QStringLiteral("Cancel"), this);
        ok = new CustomButton(QStringLiteral("OK"), this);
        // Handing the buttons to the base fields lets the panel's key handling press them;
        // clearing these fields later is how a test models a panel with no buttons.
        escapeButton = escape;
        returnButton = ok;
        // The counters record each time a button fires its action, so the tests can tell whether a
        // key pressed the button or went on.
        QObject::connect(escape, &CustomButton::action, [this] { ++escapes; });
        QObject::connect(ok, &CustomButton::action, [this] { ++returns; });
    }
    using PanelWindow::closeBy;
    using PanelWindow::escapeButton;
    using PanelWindow::returnButton;

    CustomButton* escape;
    CustomButton* ok;
    QWidget* menuOwner;
    int escapes = 0;
    int returns = 0;
    QVector<char16_t> passedOn;

protected:
    // Records every key code the panel hands on instead of consuming it, in the order received.
    void otherKey(char16_t code) override { passedOn << code; }
    QWidget* menuBarOwner() const override { return menuOwner; }
};

TEST(PanelWindow, EscapeAndReturnPressTheirButtonsOnlyWhenTheButtonCanBePressed) {
    struct Case {
        const char* name;
        int key;
        bool escapeShown, okEnabled;
        int escapes, returns;
        QVector<char16_t> passedOn;
    };
    // A hidden Cancel or a disabled OK makes its key go on, just like an ordinary key; Shift has
    // no key code, so nothing is recorded for it at all.
    const Case cases[] = {
        {"escape", Qt::Key_Escape, true, true, 1, 0, {}},
        {"return", Qt::Key_Return, true, true, 0, 1, {}},
        {"escape with its button hidden goes on", Qt::Key_Escape, false, true, 0, 0, {KeyCodes::escape}},
        {"return with its button disabled goes on", Qt::Key_Return, true, false, 0, 0, {KeyCodes::returnKey}},
        {"an arrow goes on", Qt::Key_Right, true, true, 0, 0, {KeyCodes::rightArrow}},
        {"a letter goes on", Qt::Key_A, true, true, 0, 0, {u'a'}},
        {"a key without a code stops", Qt::Key_Shift, true, true, 0, 0, {}},
    };
    KitHooks hooks;
    for (const Case& c : cases) {
        TestPanel panel;
        panel.escape->setVisible(c.escapeShown);
        panel.ok->setEnabled(c.okEnabled);
        // Only the letter case carries text, which is where the expected u'a' code comes from; the
        // other keys are identified by their key constant alone.
        const QString text = c.key == Qt::Key_A ? QStringLiteral("a") : QString();
        // The panel accepts every key, whether it presses a button, passes the key on or drops it.
        EXPECT_TRUE(sendKey(&panel, c.key, text)) << c.name << ": every key stops at the panel";
        EXPECT_EQ(panel.escapes, c.escapes) << c.name;
        EXPECT_EQ(panel.returns, c.returns) << c.name;
        EXPECT_EQ(panel.passedOn, c.passedOn) << c.name;
    }
}

TEST(PanelWindow, APanelWithoutButtonsPassesEscapeAndReturnOn) {
    TestPanel panel;
    panel.escapeButton = nullptr;
    panel.returnButton = nullptr;
    sendKey(&panel, Qt::Key_Escape);
    sendKey(&panel, Qt::Key_Return);
    EXPECT_EQ(panel.passedOn, (QVector<char16_t>{KeyCodes::escape, KeyCodes::returnKey}));
}

TEST(PanelWindow, ClosingByAButtonLeavesTheButtonIdle) {
    TestPanel panel;
    panel.show();
    // Starting from the fired state shows that closeBy puts the button back to idle, not merely
    // that it stays idle.
    panel.ok->status = CustomButton::fired;
    panel.closeBy(panel.ok);
    EXPECT_EQ(panel.ok->status, CustomButton::idle);
    EXPECT_FALSE(panel.isVisible());
}

TEST(PanelWindow, OnlyTheBandDragsAndElsewhereTheMenuBarFollowsThePointer) {
    QWidget owner;
    TestPanel panel(&owner);
    panel.move(300, 300);
    MenuBar1::setMenuBarVisible(&owner, true);

    // A press below the band is not the panel's: it goes on to the parent.
    QMouseEvent below(QEvent::MouseButtonPress, QPointF(50, 50), panel.mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press at y 50 lies outside the 20-pixel band, so it is left unaccepted for the parent
    // and no drag begins, leaving xOffset negative.
    QApplication::sendEvent(&panel, &below);
    EXPECT_FALSE(below.isAccepted());
    EXPECT_LT(panel.dragging.xOffset, 0);
    // Moving without a drag: the pointer is far from the screen's top.
    dragTo(&panel, QPoint(60, 60));
    EXPECT_FALSE(MenuBar1::menuBarVisible(&owner));

    // A press inside the band records the grab point, giving an xOffset of 50.
    pressAt(&panel, QPoint(50, 10));
    EXPECT_EQ(panel.dragging.xOffset, 50);
    sendMouse(&panel, QEvent::MouseMove, QPoint(50, 10));
    // Moving from (50, 10) to (70, 25) shifts the pointer by (20, 15), so the panel moves from
    // (300, 300) to (320, 315).
    QMouseEvent moved(QEvent::MouseMove, QPointF(70, 25), panel.mapToGlobal(QPointF(70, 25)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &moved);
    EXPECT_EQ(panel.pos(), QPoint(320, 315)) << "the grabbed point stays under the pointer";
    releaseAt(&panel, QPoint(70, 25));
    // Releasing ends the drag, and xOffset returns to a negative value.
    EXPECT_LT(panel.dragging.xOffset, 0);
}

class TestDialog : public DialogPanel {
public:
    TestDialog() : DialogPanel(nullptr, QStringLiteral("testDialog"), QSize(200, 100), FrontEndKit::inTitleStrip) {}
};

TEST(DialogPanel, EscapeNeverRejectsItAndACloseFromOutsideAlwaysCloses) {
    // The dialog is heap-allocated because closing it deletes it; the QPointer becomes null once
    // that happens.
    TestDialog* dialog = new TestDialog;
    QPointer<TestDialog> alive(dialog);
    dialog->show();
    sendKey(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "no escape button: the key changes nothing";
    EXPECT_TRUE(dialog->close()) << "as the application quitting closes it";
    // Deletion is deferred, so pending deferred-delete events are processed here before checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "deleted once closed";
}

} // namespace
