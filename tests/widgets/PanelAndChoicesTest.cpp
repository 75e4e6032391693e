/*
 * Tests the panel and choice widgets: SunkenCanvas paints a darker edge at the top and left, fills
 * the rest with its face colour, and then hands its painter to the owner through `paint`. Radio
 * buttons inside a panel record the choice on it before `action` fires, and the checkbox emits
 * `action` for clicks and plain `setChecked` but not for its own `setValue`. A font the owner
 * picks in `opened` survives `open()`, and StateStoringScroller keeps `oldValue` on the value
 * before each change while `valueChange` runs.
 */
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardRadioButton.h"
#include "widgets/StateStoringScroller.h"
#include "widgets/SunkenCanvas.h"

#include "widgets/WidgetTestSupport.h"

#include <QPainter>

// Both square and rounded panels are probed at mid-height, y 20, where an arc of 20 must not
// reach, so each case expects the same edge and face pixels.
TEST(SunkenCanvas, FaceWithADarkEdgeTopAndLeftThenTheOwnerDrawsInBlack) {
    struct Case {
        bool rounded;
        QPoint darkEdge, face;
    };
    const Case cases[] = {{false, {0, 20}, {50, 20}}, {true, {0, 20}, {50, 20}}};
    for (const Case& c : cases) {
        SunkenCanvas panel;
        panel.rounded = c.rounded;
        panel.arcWidthHeight = 20;
        panel.resize(100, 40);
        QColor pen;
        // The pen is read while the owner holds the painter, so the last check sees what the owner
        // would draw with.
        QObject::connect(&panel, &SunkenCanvas::paint, [&](QPainter& p) { pen = p.pen().color(); });
        // `picture` renders on a white ground, so any pixel the panel leaves unpainted reads white
        // rather than a face or edge colour.
        const QImage image = picture(&panel);
        EXPECT_EQ(pixelAt(image, c.darkEdge.x(), c.darkEdge.y()), 0x646464u) << c.rounded;
        EXPECT_EQ(pixelAt(image, 1, 20), 0x646464u) << c.rounded;
        EXPECT_EQ(pixelAt(image, c.face.x(), c.face.y()), 0xC8C8C8u) << c.rounded;
        EXPECT_EQ(pixelAt(image, 99, 20), 0xC8C8C8u) << "the face reaches the right edge";
        EXPECT_EQ(pen, QColor(Qt::black));
    }
}

TEST(StandardRadioButton, PanelKnowsTheChoiceBeforeTheOwnerAndProgramChoicesAreSilent) {
    SunkenCanvas panel;
    EXPECT_EQ(panel.getSelectedButton(), nullptr);
    auto* slow = new StandardRadioButton(QStringLiteral("Slow"), &panel);
    auto* fast = new StandardRadioButton(QStringLiteral("Fast"), &panel);
    // A record of (fast, fast) proves the panel already named the clicked button when its handler
    // ran.
    std::vector<std::pair<StandardRadioButton*, StandardRadioButton*>> actions; // button, panel's choice then
    for (auto* b : {slow, fast})
        QObject::connect(b, &StandardRadioButton::action, [&, b] { actions.push_back({b, panel.getSelectedButton()}); });

    // The choice is recorded on the panel even though `action` stays silent.
    slow->setValue();
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(panel.getSelectedButton(), slow);
    fast->click();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], std::make_pair(fast, fast));
    EXPECT_FALSE(slow->isChecked());
    // The count reaching 2 shows that only `setValue` is silenced, not a programmatic
    // `setChecked`.
    slow->setChecked(true); // a plain set acts as a click does
    EXPECT_EQ(actions.size(), 2u);

    QWidget window; // not a ButtonManager: records nothing, still acts
    StandardRadioButton loose(QStringLiteral("Alone"), &window);
    int looseActions = 0;
    QObject::connect(&loose, &StandardRadioButton::action, [&] { ++looseActions; });
    loose.click();
    EXPECT_EQ(looseActions, 1);
}

TEST(StandardCheckbox, OnlyTheProgramsOwnSetValueIsSilent) {
    StandardCheckbox box(QStringLiteral("Unlimited complexes"));
    std::vector<bool> seen;
    QObject::connect(&box, &StandardCheckbox::action, [&] { seen.push_back(box.isChecked()); });
    // A repeated `setValue` with the same value is silent as well.
    box.setValue(true);
    box.setValue(true);
    EXPECT_TRUE(seen.empty());
    // After `setValue(true)` the click turns the box off, so the handler sees false.
    box.click();
    EXPECT_EQ(seen, std::vector<bool>{false});
    box.setChecked(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    // The lobby clears a box from inside its own handler without a second action.
    StandardCheckbox power(QStringLiteral("Germany"));
    int actions = 0;
    // Calling `setValue(false)` inside the handler does not fire `action` again, and the next
    // click turns the box back on and fires once more.
    QObject::connect(&power, &StandardCheckbox::action, [&] {
        ++actions;
        power.setValue(false);
    });
    power.click();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(power.isChecked());
    power.click();
    EXPECT_EQ(actions, 2);
}

TEST(StandardCheckbox, OwnerFontChosenWhileOpeningIsKept) {
    StandardCheckbox box(QStringLiteral("Send with Return"));
    QObject::connect(&box, &StandardCheckbox::opened, [&] { box.setFont(QFont(QStringLiteral("Liberation Mono"))); });
    box.open();
    EXPECT_EQ(box.font().family(), QStringLiteral("Liberation Mono"));
    StandardRadioButton radio(QStringLiteral("Small"));
    radio.open();
    // With no owner font, a radio button takes the label font on opening.
    EXPECT_EQ(radio.font().family(), AppFonts::familyFor(AppFonts::labelFont));
}

TEST(StateStoringScroller, OwnerSeesThePreviousValueDuringTheChange) {
    StateStoringScroller bar(Qt::Horizontal);
    bar.setRange(0, 100);
    std::vector<std::pair<int, int>> seen;
    // Each pair holds `oldValue` and `value()` as seen inside the signal, such as {0, 26} for the
    // first move from 0.
    QObject::connect(&bar, &StateStoringScroller::valueChange, [&] { seen.push_back({bar.oldValue, bar.value()}); });
    bar.setValue(26);
    EXPECT_EQ(bar.oldValue, 26);
    bar.setValue(0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 26}, {26, 0}}));

    StateStoringScroller started(Qt::Vertical); // a non-zero start still reports 0 first
    started.setRange(0, 100);
    // With signals blocked, the move to 40 leaves `oldValue` at 0, and the next change reports
    // that.
    started.blockSignals(true);
    started.setValue(40);
    started.blockSignals(false);
    int previous = -1;
    QObject::connect(&started, &StateStoringScroller::valueChange, [&] { previous = started.oldValue; });
    started.setValue(50);
    EXPECT_EQ(previous, 0);
}
