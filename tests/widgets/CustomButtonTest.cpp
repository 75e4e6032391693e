/*
 * Drives a CustomButton through simulated mouse presses, drags and releases, and through enabling,
 * disabling and marking it as current. After each step it checks three things against expected
 * looks: the button's status field, the pixel at its centre and the pixel at its top-left corner.
 * It also counts how often the action signal fired. Each test builds a fresh ButtonFixture, which
 * sizes the button to 80 by 24, opens it and counts action emissions; its KitHooks member supplies
 * the waited count and the duringWait callback that the visible-press tests read. Other tests
 * cover the owner's mayPress veto, the opened and paint signals, and a throwing action handler
 * reported through App::debuggingAlertHook.
 */
#include "widgets/CustomButton.h"

#include "app/App.h"

#include "widgets/WidgetTestSupport.h"

#include <QPainter>
#include <stdexcept>

namespace {
// Kept at namespace scope so the lambda installed as the alert hook, which captures nothing, can
// reach it; it is reset to 0 right before each use.
int failedReleases = 0;

// What a step leaves: status, the face at the middle and the colour of the
// top-left corner (shadow for the pressed, current and disabled looks).
struct Look {
    // Value of button.status after the step: 1 from the press until the release, even while
    // dragged outside, and 0 otherwise.
    int status;
    QRgb face;
    QRgb corner;
};

// Only these two looks are shared by the cases; a held button dragged outside keeps status 1 but
// shows the normal face and corner, so the cases write that look out inline.
constexpr Look normal{0, 0xAAAAAA, 0xAAAAAA};
constexpr Look pressed{1, 0x787878, 0x323232};

struct ButtonFixture {
    KitHooks hooks;
    CustomButton button{QStringLiteral("")};
    int actions = 0;
    ButtonFixture() {
        // With 80 by 24, (40,12) is the centre that look() samples, and x 80 is the first column
        // outside, which the drag-out step uses.
        button.resize(80, 24);
        // open() applies the button's defaults; the owner-open test shows it overwrites a colour
        // set before it.
        button.open();
        QObject::connect(&button, &CustomButton::action, [this] { ++actions; });
    }
    // Renders the button with picture() and samples its centre and top-left pixels together with
    // the status field.
    Look look() {
        const QImage image = picture(&button);
        return {button.status, pixelAt(image, 40, 12), pixelAt(image, 0, 0)};
    }
};

// Compares the three parts one by one so a failure shows which part differs, tagged with the step
// or case name.
void expectLook(const Look& got, const Look& want, const char* step) {
    EXPECT_EQ(got.status, want.status) << step;
    EXPECT_EQ(got.face, want.face) << step;
    EXPECT_EQ(got.corner, want.corner) << step;
}

} // namespace

// The release is always sent at (10,10), inside the button. So the final action count depends on
// where the last drag left the pointer, not on the release point: 1 for a plain click or for out
// and back in, 0 when the last drag went outside.
TEST(CustomButton, PressDragOutDragInAndReleaseShowTheRightLooks) {
    enum Step { press, dragOut, dragIn, release };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, Look>> steps;
        int actions;
    };
    const Case cases[] = {
        {"click", {{press, pressed}, {release, normal}}, 1},
        {"out and released outside", {{press, pressed}, {dragOut, {1, 0xAAAAAA, 0xAAAAAA}}, {release, normal}}, 0},
        {"out and back in", {{press, pressed}, {dragOut, {1, 0xAAAAAA, 0xAAAAAA}}, {dragIn, pressed}, {release, normal}}, 1},
    };
    for (const Case& c : cases) {
        ButtonFixture f;
        for (auto [step, want] : c.steps) {
            switch (step) {
            case press: pressAt(&f.button, {10, 10}); break;
            case dragOut: dragTo(&f.button, {80, 10}); break; // x == width is outside
            // (79,23) is the bottom-right pixel still inside an 80 by 24 button.
            case dragIn: dragTo(&f.button, {79, 23}); break;
            case release: releaseAt(&f.button, {10, 10}); break;
            }
            expectLook(f.look(), want, c.name);
        }
        EXPECT_EQ(f.actions, c.actions) << c.name;
    }
}

// A disabled button ignores a click. Current shows the pressed colours with status 0, and
// disable() drops the current mark. A current mark set while disabled does not show once the
// button is enabled.
TEST(CustomButton, DisabledAndCurrentButtonsTakeNoClickAndShowTheirLooks) {
    ButtonFixture f;
    f.button.disable();
    pressAt(&f.button, {10, 10});
    releaseAt(&f.button, {10, 10});
    EXPECT_EQ(f.actions, 0);
    // Disabled: face 0xB4B4B4, shadow 0x646464 along the top and left.
    expectLook(f.look(), {0, 0xB4B4B4, 0x646464}, "disabled");
    f.button.setAsCurrent();
    expectLook(f.look(), {0, 0x787878, 0x323232}, "current");
    f.button.disable(); // clears the current mark
    expectLook(f.look(), {0, 0xB4B4B4, 0x646464}, "disabled again");
    f.button.setAsCurrent();
    f.button.enable();
    expectLook(f.look(), normal, "enabled after current");
}

// Disabling mid-press drops the held state: neither the release while disabled nor the one after
// re-enabling fires, and the normal look returns.
TEST(CustomButton, ButtonDisabledWhileHeldFiresNothingAndShowsReleased) {
    ButtonFixture f;
    pressAt(&f.button, {10, 10});
    f.button.disable();
    releaseAt(&f.button, {10, 10});
    f.button.enable();
    releaseAt(&f.button, {10, 10});
    EXPECT_EQ(f.actions, 0);
    expectLook(f.look(), normal, "re-enabled");
}

TEST(CustomButton, FailingActionHandlerLeavesTheButtonReleased) {
    ButtonFixture f;
    QObject::connect(&f.button, &CustomButton::action, [] { throw std::runtime_error("handler failed"); });
    // The failure is reported as the program's last resort reports one, and
    // nothing unwinds out of the button's event into Qt.
    failedReleases = 0;
    App::debuggingAlertHook = [] { ++failedReleases; };
    pressAt(&f.button, {10, 10});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), f.button.mapToGlobal(QPointF(10, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // QWidget::event is protected, so the call goes through the public QObject::event, which being
    // virtual still reaches the button's override; a throw here would surface in EXPECT_NO_THROW
    // instead of passing through Qt's dispatch.
    EXPECT_NO_THROW(static_cast<QObject&>(f.button).event(&release));
    App::debuggingAlertHook = nullptr;
    EXPECT_EQ(failedReleases, 1);
    expectLook(f.look(), normal, "after a failed release");
    // Unlike a mouse release, visiblyPress lets the handler's exception out to the caller, yet the
    // button is still left in the normal look.
    EXPECT_THROW(f.button.visiblyPress(), std::runtime_error);
    expectLook(f.look(), normal, "after a failed visible press");
}

// visiblyPress waits 15 with the button drawn held, then fires action once. duringWait samples the
// face and the action count mid-wait, which shows the action comes after the wait. A disabled
// button still acts but keeps its disabled face during the wait.
TEST(CustomButton, VisiblePressShowsPressedDuringTheWaitThenActs) {
    struct Case {
        const char* name;
        bool disabled;
        QRgb faceDuringWait;
    };
    const Case cases[] = {{"enabled", false, 0x787878}, {"disabled", true, 0xB4B4B4}};
    for (const Case& c : cases) {
        ButtonFixture f;
        if (c.disabled) f.button.disable();
        QRgb seen = 0;
        // Stays -1 if duringWait never runs, so the later check for 0 also proves the hook ran.
        int actionsDuringWait = -1;
        f.hooks.duringWait = [&] {
            seen = pixelAt(picture(&f.button), 40, 12);
            actionsDuringWait = f.actions;
        };
        f.button.visiblyPress();
        EXPECT_EQ(f.hooks.waited, 15) << c.name;
        EXPECT_EQ(seen, c.faceDuringWait) << c.name;
        EXPECT_EQ(actionsDuringWait, 0) << c.name;
        EXPECT_EQ(f.actions, 1) << c.name;
        EXPECT_EQ(f.button.status, 0) << c.name;
    }
}

// press() fires action even on a hidden, disabled button, and leaves status at 0.
TEST(CustomButton, PressActsOnHiddenAndDisabledButtons) {
    ButtonFixture f;
    f.button.hide();
    f.button.disable();
    f.button.press();
    EXPECT_EQ(f.actions, 1);
    EXPECT_EQ(f.button.status, 0);
}

// The owner's refusal holds for the player's presses, a click or a key's
// visible press, which then neither act nor show; code's press never asks.
TEST(CustomButton, APressTheOwnerRefusesDoesNothingButCodeStillPresses) {
    // mayPress is asked once for a click and once for a visible press. A refusal stops the action,
    // and for the visible press it also skips the 15-tick wait. press() from code never asks.
    // Every road ends in the normal look.
    enum Road { click, visible, code };
    struct Case {
        const char* name;
        Road road;
        bool allowed;
        int actions, asked, waited;
    };
    const Case cases[] = {
        {"click refused", click, false, 0, 1, 0},
        {"click allowed", click, true, 1, 1, 0},
        {"visible press refused", visible, false, 0, 1, 0},
        {"visible press allowed", visible, true, 1, 1, 15},
        {"press from code", code, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ButtonFixture f;
        int asked = 0;
        f.button.mayPress = [&asked, &c] {
            ++asked;
            return c.allowed;
        };
        switch (c.road) {
        case click:
            pressAt(&f.button, {10, 10});
            releaseAt(&f.button, {10, 10});
            break;
        case visible: f.button.visiblyPress(); break;
        case code: f.button.press(); break;
        }
        EXPECT_EQ(f.actions, c.actions) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(f.hooks.waited, c.waited) << c.name;
        expectLook(f.look(), normal, c.name);
    }
}

// A colour set before open() is replaced by the default, while one set in the opened handler
// survives, so opened comes after the defaults are applied; the defaults also give text size 12
// and the System font.
TEST(CustomButton, OwnerOpenHandlerOverridesTheDefaults) {
    CustomButton button(QStringLiteral("OK"));
    button.resize(60, 20);
    button.pressableColor = 0x112233; // as a layout would: replaced at opening
    QObject::connect(&button, &CustomButton::opened, [&] { button.disabledColor = 0x445566; });
    button.open();
    EXPECT_EQ(button.pressableColor, 0xAAAAAAu);
    EXPECT_EQ(button.disabledColor, 0x445566u);
    EXPECT_EQ(button.textSize, 12);
    EXPECT_EQ(button.fontName, QStringLiteral("System"));
}

// The paint handler gets the painter with the caption colour as its pen, and whatever it fills
// shows in the final image.
TEST(CustomButton, OwnerPaintsOverTheFaceInTheCaptionColour) {
    ButtonFixture f;
    QColor penSeen;
    QObject::connect(&f.button, &CustomButton::paint, [&](QPainter& p) {
        penSeen = p.pen().color();
        p.fillRect(30, 8, 4, 4, Qt::red);
    });
    const QImage image = picture(&f.button);
    EXPECT_EQ(penSeen, QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 31, 9), 0xFF0000u);
}
