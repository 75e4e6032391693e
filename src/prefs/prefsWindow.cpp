/*
 * Runs the single preferences panel. It builds its controls once, shows the settings in force in
 * App, and lets most controls write their setting into App as soon as they change, so the map
 * shows the choice at once. A snapshot of those settings is taken when the window is made, and
 * closing puts it back unless OK has cleared it. Map scale and stacking are only read when OK is
 * pressed; OK then saves the preferences, tells the game the stacking choice and closes.
 */
#include "prefs/prefsWindow.h"

#include "app/App.h"
#include "app/WindowList.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/NiceMemoryBlock.h"
#include "game/StackingChoice.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardRadioButton.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"

#include <QCloseEvent>
#include <QPointer>

using namespace FrontEndKit;

// Indexed by the style buttons' index, which is also the value stored as
// territoryControlDisplayPref; shown in labelField[2] by mapDrawOptionButton_Action.
const QString prefsWindow::styleNotes[3] = {
    QStringLiteral("On this setting, territories change color to indicate who currently controls them; "
                   "start-of-game control is indicated by national symbol markers."),
    QStringLiteral("On this setting, territory colors are unchanging and indicate start-of-game control; "
                   "current control is (always) indicated by national symbol makers."),
    QStringLiteral("On this setting, territory colors are unchanging and indicate start-of-game control; when "
                   "current control differs from start-of-game control, it is indicated by national symbol "
                   "markers."),
};

// Shown in labelField[10] while the scrolling box is checked; scrollNoteOff while it is not.
const QString prefsWindow::scrollNoteOn = QStringLiteral(
    "When this option is selected, scrolling actions move the map itself.  This is counterintuitive with respect "
    "to the mini-map, and results in previously unseen portions of the map scrolling into view at the edge "
    "opposite to the one toward which you arrow, swipe, or roll--but some players may prefer it.");

const QString prefsWindow::scrollNoteOff = QStringLiteral(
    "When this option is not selected, scrolling actions move the viewing rectangle (represented by the red "
    "locater box on the mini-map), causing previously unseen portions of the map to scroll into view at the edge "
    "toward which you arrow, swipe, or roll.");

// Shown under the stacking choices only when the game in BrimholtGlobals::game is networked;
// openControls sets it once.
const QString prefsWindow::networkNote =
    QStringLiteral("(This applies only to the units of countries controlled from this computer.)");

namespace {

// A QPointer becomes null when the window is destroyed, so instance() then makes a new one.
QPointer<prefsWindow> theWindow;

// The pixel size a note was laid out with, kept so a longer note can shrink
// to its box and a shorter one grow back.
const char* const basePixelSize = "brimholtBasePixelSize";

App& app() { return *App::instance(); }

// Animation rates are 2, 4 and 6 pixels a tick; the scroll slider's steps are
// 50 pixels each.
int64_t animationRateOf(int index) { return (index + 1) * 2; }
// This is the inverse of animationRateOf: a rate of 4 gives index 1. An odd rate gives -1, and a
// rate of 8 or more gives an index past the three buttons, so either way no button is chosen.
int animationIndexOf(int64_t rate) { return rate % 2 == 0 ? int(rate / 2 - 1) : -1; }
// The slider runs from 1 to 8, so the scroll rate ranges from 50 to 400 pixels.
constexpr int scrollStep = 50;

// A place given in window pixels, in the coordinates of the control's parent.
QRect local(const QWidget* parent, QRect at) { return parent->isWindow() ? at : within(parent, at); }

// The caption is 12-pixel black text, and the button takes no keyboard focus.
StandardRadioButton* radio(SunkenCanvas* frame, const QString& caption, QRect at) {
    auto* b = new StandardRadioButton(caption, frame);
    b->setGeometry(within(frame, at));
    QFont font = b->font();
    font.setPixelSize(12);
    b->setFont(font);
    QPalette p = b->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    b->setPalette(p);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The pixel size is kept on the label so setNote can start from it again before fitToBox shrinks
// the text.
StandardLabel* note(QWidget* parent, const QString& text, QRect at, int pixelSize, Qt::Alignment align,
                    bool severalLines) {
    StandardLabel* l = label(parent, text, local(parent, at), pixelSize, align, severalLines);
    l->setProperty(basePixelSize, pixelSize);
    return l;
}

} // namespace

// Makes the window on the first call or after it was destroyed, and hands it to the WindowList to
// show on every call.
prefsWindow* prefsWindow::instance() {
    if (!theWindow) theWindow = new prefsWindow;
    WindowList::instance().show(theWindow);
    return theWindow;
}

prefsWindow* prefsWindow::existing() { return theWindow; }

// Holds the five settings that controls change while the window is open, in a fixed order that
// restoreSnapshot must read back the same way. Map scale and stacking are absent because only OK
// writes them.
QByteArray prefsWindow::takeSnapshot() {
    const App& a = app();
    NiceMemoryBlock out;
    out.writeShort(static_cast<int16_t>(a.territoryControlDisplayPref));
    out.writeShort(static_cast<int16_t>(a.animationRate));
    out.writeShort(static_cast<int16_t>(a.scrollRate));
    out.writeBoolean(a.backwardsScrolling);
    out.writeBoolean(a.requireOptionKeyForDock);
    return out.allData();
}

void prefsWindow::restoreSnapshot(const QByteArray& snapshot) {
    App& a = app();
    NiceMemoryBlock in(snapshot);
    a.territoryControlDisplayPref = in.readShort();
    a.animationRate = in.readShort();
    a.scrollRate = in.readShort();
    a.backwardsScrolling = in.readBoolean();
    a.requireOptionKeyForDock = in.readBoolean();
}

// Going from by-colour to hybrid recolours the map; going from national symbols to hybrid does
// not.
bool prefsWindow::styleChangeRecolours(int from, int to) {
    // The other two styles keep the start-of-game colours and differ only in
    // the symbols drawn over them.
    return from == MapStyles::byColor || to == MapStyles::byColor;
}

// The snapshot is taken after openControls, which only writes back values already in force, so it
// holds the settings as they stood before the window opened.
prefsWindow::prefsWindow()
    : FloatingPanel(mapWindow::existing(), QStringLiteral("prefsWindow"), QSize(windowWidth, windowHeight)) {
    face = fadedFace(windowWidth, windowHeight);

    buildControls();
    openControls();
    prevValues = takeSnapshot();
    returnButton = okButton;

    centreOnScreen(this);
}

void prefsWindow::buildControls() {
    // Made in this order, each frame before what lies in it, so later
    // controls lie over earlier ones. Places are in window pixels.
    canv.resize(6);
    // There are six frames and twelve labels; each index is filled in below.
    labelField.resize(12);
    // The slider has no frame, and its range and value are set when it opens, in the handler
    // connected below.
    scrollRateSlider = new IncrementalSlider(this);
    scrollRateSlider->setGeometry(325, 296, 205, 37);

    canv[2] = panel(this, QRect(300, 348, 255, 122), 40);
    // Left empty here; bassAckwardScrollBox_Action sets both its text and its place.
    labelField[10] = note(canv[2], QString(), QRect(310, 400, 235, 60), 9, Qt::AlignLeft, true);
    bassAckwardScrollBox =
        checkbox(canv[2], QStringLiteral("Scrolling moves the map"), within(canv[2], QRect(310, 358, 235, 20)));
    canv[3] = panel(this, QRect(300, 485, 255, 126), 40);
    labelField[11] = note(
        canv[3],
        QStringLiteral("Brimholt hides the menu bar except when the pointer is near the top or bottom of the "
                       "screen.  Check this box to also require that the Alt key be held to show it at the "
                       "bottom.  This will keep the menu bar from getting in the way when you are interacting "
                       "with controls at the bottom of the screen."),
        QRect(310, 529, 235, 72), 9, Qt::AlignLeft, true);
    dockBox = checkbox(canv[3], QStringLiteral("Require Alt key to show menu bar at bottom"),
                       within(canv[3], QRect(310, 495, 235, 20)));
    // The caption is longer than the box's: it takes a smaller size, never clipped.
    for (QFont f = dockBox->font(); dockBox->sizeHint().width() > dockBox->width() && f.pixelSize() > 8;) {
        // The loop stops at 8 pixels even if the caption is still wider than the box.
        f.setPixelSize(f.pixelSize() - 1);
        dockBox->setFont(f);
    }

    canv[1] = panel(this, QRect(327, 149, 201, 104), 40);
    labelField[8] =
        note(canv[1], QStringLiteral("Unit Animation Speed"), QRect(337, 159, 181, 16), 12, Qt::AlignHCenter, false);
    const QString speeds[3] = {QStringLiteral("Slower"), QStringLiteral("Medium"), QStringLiteral("Faster")};
    // The buttons sit 21 pixels apart, at y 185, 206 and 227.
    for (int i = 0; i < 3; ++i) animationSpeedButton << radio(canv[1], speeds[i], QRect(337, 185 + 21 * i, 75, 16));

    mapSizeCanv = panel(this, QRect(30, 485, 255, 126), 40);
    labelField[6] =
        note(mapSizeCanv, QStringLiteral("Default Map Scale"), QRect(40, 495, 235, 16), 12, Qt::AlignHCenter, false);
    labelField[7] = note(mapSizeCanv,
                         QStringLiteral("You can always zoom the map in or out as desired during play; this setting "
                                        "merely determines what scale it will initially be displayed at each time "
                                        "you start a new game."),
                         QRect(133, 528, 142, 72), 9, Qt::AlignLeft, true);
    const QString sizes[4] = {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large"),
                              QStringLiteral("Huge")};
    // The chosen button's index becomes defaultMapSize only when OK is pressed.
    for (int i = 0; i < 4; ++i) mapSizeButton << radio(mapSizeCanv, sizes[i], QRect(40, 521 + 21 * i, 75, 16));

    stackPrefCanv = panel(this, QRect(30, 268, 255, 202), 40);
    labelField[3] = note(stackPrefCanv,
                         QStringLiteral("Automatically stack land units\nat the end of each turn?"),
                         QRect(40, 278, 235, 32), 12, Qt::AlignHCenter, true);
    labelField[4] = note(
        stackPrefCanv,
        QStringLiteral("Land units of the same type normally combine into stacks when moved on top of each other, "
                       "but not if they have differing numbers of moves left.  Such units--or even all land units "
                       "of the same type in each territory--can be combined into stacks automatically at the end of "
                       "each turn, if desired."),
        QRect(40, 388, 235, 72), 9, Qt::AlignLeft, true);
    // Stays empty unless the game is networked, in which case openControls fills it.
    labelField[5] = note(stackPrefCanv, QString(), QRect(195, 319, 80, 60), 9, Qt::AlignLeft, true);
    const QString stacking[3] = {QStringLiteral("Never"), QStringLiteral("Only if they overlap"),
                                 QStringLiteral("Territory-wide")};
    for (int i = 0; i < 3; ++i) stackPrefButton << radio(stackPrefCanv, stacking[i], QRect(40, 320 + 21 * i, 145, 16));

    canv[0] = panel(this, QRect(30, 75, 255, 178), 40);
    labelField[1] = note(canv[0], QStringLiteral("How should territory control\nbe shown?"),
                         QRect(40, 85, 235, 32), 12, Qt::AlignHCenter, true);
    // Filled and placed by mapDrawOptionButton_Action for the chosen style.
    labelField[2] = note(canv[0], QString(), QRect(40, 207, 235, 36), 9, Qt::AlignLeft, true);
    const QString styles[3] = {QStringLiteral("By color"), QStringLiteral("With national symbols"),
                               QStringLiteral("Hybrid (board game style)")};
    for (int i = 0; i < 3; ++i) mapDrawOptionButton << radio(canv[0], styles[i], QRect(40, 127 + 21 * i, 210, 16));

    canv[4] = panel(this, QRect(107, 631, 100, 40), 20);
    cancelButton = button(canv[4], QStringLiteral("Cancel"), within(canv[4], QRect(117, 642, 80, 20)));
    canv[5] = panel(this, QRect(378, 631, 100, 40), 20);
    okButton = button(canv[5], QStringLiteral("OK"), within(canv[5], QRect(388, 642, 80, 20)));
    okButton->providePressableFeedback = true;
    labelField[0] =
        note(this, QStringLiteral("Preference Settings"), QRect(30, 30, 525, 30), 24, Qt::AlignHCenter, false);
    labelField[9] =
        note(this, QStringLiteral("Map Scrolling Speed"), QRect(325, 270, 205, 16), 12, Qt::AlignHCenter, false);

    connect(cancelButton, &CustomButton::action, this, &prefsWindow::cancelButton_Action);
    connect(okButton, &CustomButton::action, this, &prefsWindow::okButton_Action);
    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    // A scroll rate of 200 puts the slider at step 4.
    connect(scrollRateSlider, &IncrementalSlider::opened, this, [this] {
        scrollRateSlider->setMinimum(1);
        scrollRateSlider->setMaximum(8);
        scrollRateSlider->setValue(int(app().scrollRate / scrollStep), false);
    });
    // Each change writes the rate into App at once.
    connect(scrollRateSlider, &IncrementalSlider::valueChanged, this, &prefsWindow::scrollRateSlider_ValueChanged);
    connect(bassAckwardScrollBox, &StandardCheckbox::action, this, &prefsWindow::bassAckwardScrollBox_Action);
    connect(dockBox, &StandardCheckbox::action, this, &prefsWindow::dockBox_Action);
    // Only the style and speed groups act on a change; map scale and stacking are read when OK is
    // pressed.
    for (int i = 0; i < 3; ++i) {
        connect(mapDrawOptionButton[i], &StandardRadioButton::action, this,
                [this, i] { mapDrawOptionButton_Action(i); });
        connect(animationSpeedButton[i], &StandardRadioButton::action, this,
                [this, i] { animationSpeedButton_Action(i); });
    }
}

void prefsWindow::openControls() {
    // Each control shows the setting in force; none of this changes one.
    const App& a = app();
    scrollRateSlider->open();
    bassAckwardScrollBox->setValue(a.backwardsScrolling);
    // Lays out and fills the scroll note; it writes back the same backwardsScrolling value.
    bassAckwardScrollBox_Action();
    dockBox->setValue(a.requireOptionKeyForDock);
    auto choose = [](const QVector<StandardRadioButton*>& group, int64_t index) {
        // A value out of range (the shell's checks make it rare) chooses none.
        if (index >= 0 && index < group.size()) group[int(index)]->setValue();
    };
    for (StandardRadioButton* b : animationSpeedButton) b->open();
    choose(animationSpeedButton, animationIndexOf(a.animationRate));
    for (StandardRadioButton* b : mapSizeButton) b->open();
    choose(mapSizeButton, a.defaultMapSize);
    // The network note depends on the game in force when the window opens.
    if (BrimholtGlobals::game && BrimholtGlobals::game->networked) setNote(labelField[5], networkNote);
    for (StandardRadioButton* b : stackPrefButton) b->open();
    choose(stackPrefButton, a.autoStackPref);
    for (StandardRadioButton* b : mapDrawOptionButton) b->open();
    const int64_t style = a.territoryControlDisplayPref;
    // Calling the action fills and places the style note; because the index equals the setting in
    // force, it returns before redrawing the map.
    if (style >= 0 && style < mapDrawOptionButton.size()) {
        mapDrawOptionButton[int(style)]->setValue();
        mapDrawOptionButton_Action(int(style));
    }
    cancelButton->open();
    okButton->open();
}

// The control's rectangle in window coordinates, whatever frame holds it.
QRect prefsWindow::windowRect(const QWidget* control) const {
    return QRect(control->mapTo(this, QPoint(0, 0)), control->size());
}

// The reverse of windowRect: it converts a window rectangle back into the coordinates of the
// control's parent.
void prefsWindow::setWindowRect(QWidget* control, QRect rect) {
    control->setGeometry(local(control->parentWidget(), rect));
}

// Going back to the base size first lets a shorter text grow again after a longer one was shrunk.
void prefsWindow::setNote(StandardLabel* l, const QString& text) {
    QFont font = l->font();
    font.setPixelSize(l->property(basePixelSize).toInt());
    l->setFont(font);
    l->setText(text);
    fitToBox(l);
}

// ---- The controls

void prefsWindow::mapDrawOptionButton_Action(int index) {
    StandardLabel* l = labelField[2];
    QRect at = windowRect(l);
    // With the hybrid button at top 169 and height 16, the note starts at 195 with height 48 and
    // still ends at 243, as the 36-high note at 207 did. Leaving hybrid moves it back down by 12
    // to 207 with height 36.
    if (index == MapStyles::hybrid) {
        // The longest note: one line more, its bottom edge where it was.
        const QRect b = windowRect(mapDrawOptionButton[index]);
        at = QRect(at.left(), b.top() + b.height() + 10, at.width(), 48);
    } else if (at.height() == 48) {
        at = QRect(at.left(), at.top() + 12, at.width(), 36);
    }
    setWindowRect(l, at);
    setNote(l, styleNotes[index]);
    // The map is redrawn only when the style really changes, and recoloured only when by-colour is
    // on one side of the change.
    const int inForce = int(app().territoryControlDisplayPref);
    if (index == inForce) return;
    const bool recolour = styleChangeRecolours(inForce, index);
    app().territoryControlDisplayPref = index;
    if (mapWindow* map = mapWindow::existing()) map->drawMap(recolour, false);
}

void prefsWindow::animationSpeedButton_Action(int index) { app().animationRate = animationRateOf(index); }

// For example, slider step 3 sets a rate of 150.
void prefsWindow::scrollRateSlider_ValueChanged() { app().scrollRate = int64_t(scrollRateSlider->value()) * scrollStep; }

void prefsWindow::bassAckwardScrollBox_Action() {
    StandardLabel* l = labelField[10];
    QRect at = windowRect(l);
    const bool on = bassAckwardScrollBox->isChecked();
    // With the checkbox at 358 and 20 high, the note moves to 388 with height 72, still ending at
    // 460 as the 60-high note at 400 did; unchecking moves it back to 400.
    if (on) {
        const QRect b = windowRect(bassAckwardScrollBox);
        at = QRect(at.left(), b.top() + b.height() + 10, at.width(), 72);
    } else if (at.height() == 72) {
        at = QRect(at.left(), at.top() + 12, at.width(), 60);
    }
    setWindowRect(l, at);
    setNote(l, on ? scrollNoteOn : scrollNoteOff);
    app().backwardsScrolling = on;
}

void prefsWindow::dockBox_Action() { app().requireOptionKeyForDock = dockBox->isChecked(); }

void prefsWindow::okButton_Action() {
    // From here on a close, from whatever side, keeps the settings.
    prevValues.reset();
    App& a = app();
    // A group with nothing chosen (a value the shell refused) keeps its setting.
    if (const int i = mapSizeButton.indexOf(mapSizeCanv->getSelectedButton()); i >= 0) a.defaultMapSize = i;
    if (const int i = stackPrefButton.indexOf(stackPrefCanv->getSelectedButton()); i >= 0) a.autoStackPref = i;
    a.writePrefs();
    // StackingChoice::tell may send a message during which the window is destroyed; alive turns
    // null in that case.
    QPointer<prefsWindow> alive(this);
    // Not told: the window stays, and its OK tells them again.
    if (const auto game = BrimholtGlobals::game; game && !StackingChoice::tell(*game, int(a.autoStackPref)) &&
                                                 BrimholtGlobals::game == game)
        return;
    if (!alive) return; // the game ended while the message went out
    closeBy(okButton);
}

// The close reaches closeEvent, which puts back the snapshot, so every live change is undone.
void prefsWindow::cancelButton_Action() { close(); }

// ---- The window

void prefsWindow::closeEvent(QCloseEvent* event) {
    // A snapshot still held means OK was not pressed, so the live changes are undone. The style is
    // compared before and after, so the map is redrawn only if the restore changed it.
    if (prevValues) {
        hide();
        const int64_t shown = app().territoryControlDisplayPref;
        restoreSnapshot(*prevValues);
        prevValues.reset();
        const int64_t restored = app().territoryControlDisplayPref;
        if (restored != shown)
            if (mapWindow* map = mapWindow::existing()) map->drawMap(styleChangeRecolours(int(shown), int(restored)), false);
    }
    // The map's preferences button is enabled again however the window closes.
    if (mapWindow* map = mapWindow::existing()) map->prefsButton->enable();
    QWidget::closeEvent(event);
}
