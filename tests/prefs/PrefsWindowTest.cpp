// The preferences window over a game on the shipped world: every setting's
// preview and its roll-back, OK writing the file, the window's keys, and the
// stacking choice told to the other players of a network game.
#include "prefs/prefsWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "pieces/Unit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardRadioButton.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A network game whose every power is played here, which keeps the messages
// it would send.
class NetworkGame : public GameInstance {
public:
    // The true passed to GameInstance makes this a network game for the window: with it
    // labelField[5] shows networkNote, while a GameInstance(false) leaves that label empty.
    NetworkGame() : GameInstance(true) {}
    // Every power index counts as played at this machine, so the game has no remote-only power.
    bool locallyControlled(int) const override { return true; }
    // Records each message instead of sending it, and reports success, so the tests can count what
    // OK sends and check that Cancel sends nothing.
    bool sendToAllPlayers(int kind, const QByteArray& body) override {
        sent.append({kind, body});
        return true;
    }
    // Each entry pairs the message kind with its body, kept in the order sent.
    QVector<std::pair<int, QByteArray>> sent;
};

class PrefsWindowTest : public ::testing::Test {
protected:
    // The shipped world is loaded once and shared by every test in the suite; each test then
    // starts its own game on it in SetUp.
    static void SetUpTestSuite() { ShippedWorld::load(); }
    // The preferences are reset and the user name set before startGame, so each test opens the
    // window over the same default settings whatever the previous test left.
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        BrimholtGlobals::clearUndoQueue();
        // Scale index 1 selects the zone geometry (basePoint, altRect) the tests read, and matches
        // the defaultMapSize of 1 that the tests expect to survive Cancel.
        BrimholtGlobals::mapSize = 1;
        // The defaults, and a name of three letters.
        static_cast<AppPreferences&>(*App::instance()) = AppPreferences();
        App::instance()->defaultUserName = QStringLiteral("Kit");
        startGame(std::make_shared<GameInstance>(false));
    }
    // Preferences are reset here too, so a test that pressed OK cannot leak its settings into
    // later suites that use the same App instance.
    void TearDown() override {
        ShippedWorld::endGame();
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::registerUi(nullptr);
        static_cast<AppPreferences&>(*App::instance()) = AppPreferences();
    }
    // Ends any running game, deletes the windows that ending closed, then installs and initializes
    // the new game; without the settle in between, a stale closed window could still be found by
    // existing().
    static void startGame(std::shared_ptr<GameInstance> game) {
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        settle();
        BrimholtGlobals::game = std::move(game);
        BrimholtGlobals::game->initialize();
        // ASSERT in a void helper only returns from startGame, not from the calling test, so a
        // missing map window shows up as this failure followed by whatever fails next.
        ASSERT_NE(mapWindow::existing(), nullptr);
        // In the program's window list, as the backdrop's start-up makes it.
        WindowList::instance().show(&map());
        // Called directly because the tests run no event loop that would fire the map window's
        // timer.
        map().delayTimer_Action();
    }
    // Deletes what was closed.
    static void settle() { ShippedWorld::deleteClosedWindows(); }
    // Valid only after startGame has asserted that the map window exists.
    static mapWindow& map() { return *mapWindow::existing(); }
    static App& app() { return *App::instance(); }
    // Opens the window as the Preferences button does.
    static prefsWindow& open() {
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void; this one returns a reference.
        map().prefsButton->press();
        prefsWindow* w = prefsWindow::existing();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Sends only a key press, no release, and delivers it synchronously, so its effect is visible
    // on the next line.
    static void type(QWidget* w, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // How far one arrow to the right moves the view, wrap-around undone.
    static int64_t rightArrowStep(QWidget* typedInto) {
        // A right arrow lowers mLeft, so the step is before minus after; a backwards scroll raises
        // mLeft and comes out as the width minus the step.
        const int64_t before = map().view.viewport.mLeft;
        if (typedInto) type(typedInto, Qt::Key_Right);
        else map().handleKeyDown(KeyCodes::rightArrow);
        const int64_t width = BrimholtGlobals::map.width();
        // The double modulo keeps the result in 0..width-1, since C++ % keeps the dividend's sign:
        // with width 1000, before 100 and after 700, (100-700)%1000 is -600, plus 1000 gives 400.
        return ((before - map().view.viewport.mLeft) % width + width) % width;
    }
    static QString prefsFile() { return AppPreferences::prefsFilePath(); }

    // SetUp registers this object as the global UI and TearDown unregisters it, so it must outlive
    // every window the test opens.
    WindowUi ui;
    ShippedWorld::UserFolder dataFolder;
};

// A way of closing the window, and whether it keeps the previewed settings.
struct Closer {
    // Used in the SCOPED_TRACE so a failing round names its closer.
    const char* name;
    std::function<void(prefsWindow&)> close;
};
// All three closers must restore the snapshot taken before opening; Escape goes to the window
// itself, not to the map.
const Closer rollingBack[] = {
    {"Cancel", [](prefsWindow& w) { w.cancelButton->press(); }},
    {"close box", [](prefsWindow& w) { w.dismissBox->press(); }},
    {"Escape", [](prefsWindow& w) {
         // The event lives on the stack; sendEvent delivers it before the lambda returns.
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&w, &press);
     }},
};

} // namespace

// Runs five controls against three closers, fifteen rounds, each snapshotting the preferences,
// changing one control, checking the game already behaves by it, closing, and checking that
// everything came back.
TEST_F(PrefsWindowTest, EachPreviewedSettingActsAtOnceAndComesBackOnEveryCloseButOk) {
    // One control of the window: how to change it and how to see that the game acts on the change.
    struct Control {
        const char* name;
        std::function<void(prefsWindow&)> change;
        std::function<bool()> inEffect; // the game behaves by the change
    };
    // Each change moves away from the default, so inEffect being false afterwards means the
    // default is back; animation buttons 0, 1 and 2 give rates 2, 4 and 6, and each slider step is
    // 50 pixels, so 8 gives 400.
    const Control controls[] = {
        {"display style", [](prefsWindow& w) { w.mapDrawOptionButton[1]->setChecked(true); },
         [] { return BrimholtGlobals::ui().territoryControlDisplayPref() == MapStyles::withNationalSymbols; }},
        {"animation speed", [](prefsWindow& w) { w.animationSpeedButton[2]->setChecked(true); },
         [] { return BrimholtGlobals::ui().animationRate() == 6; }},
        {"scroll speed", [](prefsWindow& w) { w.scrollRateSlider->setValue(8, true); },
         [] { return rightArrowStep(prefsWindow::existing()) == 400; }},
        {"scroll direction", [](prefsWindow& w) { w.bassAckwardScrollBox->setChecked(true); },
         [] { return app().backwardsScrolling; }},
        {"dock key", [](prefsWindow& w) { w.dockBox->setChecked(true); },
         [] { return app().requireOptionKeyForDock; }},
    };
    for (const Control& c : controls) {
        for (const Closer& closer : rollingBack) {
            SCOPED_TRACE(std::string(c.name) + " then " + closer.name);
            // Copies only the preference part of App, the same slice the later comparison uses.
            const AppPreferences before = app();
            prefsWindow& w = open();
            // The Preferences button is marked current while its window is open and cleared on
            // every close.
            EXPECT_TRUE(map().prefsButton->isCurrentButton);
            c.change(w);
            EXPECT_TRUE(c.inEffect());
            closer.close(w);
            // The window is deleted only here, so the null check below depends on this call.
            settle();
            EXPECT_EQ(prefsWindow::existing(), nullptr);
            EXPECT_TRUE(static_cast<AppPreferences&>(app()) == before);
            EXPECT_FALSE(c.inEffect());
            EXPECT_FALSE(map().prefsButton->isCurrentButton);
            // The button must be usable again, or the next round's open() would find no window.
            EXPECT_TRUE(map().prefsButton->isEnabled());
        }
    }
    // After fifteen previewed changes and roll-backs, no preferences file may exist.
    EXPECT_FALSE(QFile::exists(prefsFile())) << "nothing is written without OK";
}

// A new cacheKey on the map picture is taken as the sign that it was drawn again.
TEST_F(PrefsWindowTest, TheMapIsRedrawnOnlyWhenTheStyleChanges) {
    prefsWindow& w = open();
    qint64 shown = BrimholtGlobals::map.cacheKey();
    // byColor is the default, so re-choosing it is a no-op and must leave the picture alone.
    w.mapDrawOptionButton_Action(MapStyles::byColor);
    EXPECT_EQ(BrimholtGlobals::map.cacheKey(), shown) << "the style in force";
    // Checking a different style button previews it at once, which redraws the map.
    w.mapDrawOptionButton[MapStyles::hybrid]->setChecked(true);
    EXPECT_NE(BrimholtGlobals::map.cacheKey(), shown);
    shown = BrimholtGlobals::map.cacheKey();
    // Cancel restores byColor and must redraw, since the map is still in the hybrid style.
    w.cancelButton->press();
    EXPECT_NE(BrimholtGlobals::map.cacheKey(), shown) << "the roll-back redraws in the old style";
    EXPECT_EQ(app().territoryControlDisplayPref, MapStyles::byColor);

    // An open and Cancel with no change must not redraw, so the roll-back only redraws when the
    // style differs from the snapshot.
    prefsWindow& again = open();
    shown = BrimholtGlobals::map.cacheKey();
    again.cancelButton->press();
    EXPECT_EQ(BrimholtGlobals::map.cacheKey(), shown) << "nothing changed, nothing redrawn";
}

// Checks that only the byColor style shows a zone's current owner; the two other styles keep its
// starting owner's colour.
TEST_F(PrefsWindowTest, ATerritoryHeldByAnotherPowerShowsItsHolderOnlyByColor) {
    // A land zone that has changed hands: by colour it takes its holder's
    // colour, in the other two styles it keeps its starting colour.
    std::shared_ptr<MapZone> zone;
    // The loop keeps the last matching zone; zones with an altRect at this scale are skipped.
    for (const auto& z : BrimholtGlobals::territories)
        if (!z->isSeaZone && z->startingOwner == Powers::germany && !z->altRect[BrimholtGlobals::mapSize]) zone = z;
    ASSERT_TRUE(zone);
    // Handing the zone to another power and redrawing makes its current colour differ from its
    // starting one.
    zone->owner = Powers::soviet;
    map().drawMap(true, false);
    // The recolouring floods the zone from its base point.
    const QPointF base = zone->basePoint[BrimholtGlobals::mapSize];
    // Reads plainMap at the zone's base point, with the coordinates truncated to whole pixels.
    const auto colourOf = [&] { return BrimholtGlobals::plainMap.pixel(int(base.x()), int(base.y())); };
    // OR-ing in 0xFF000000 makes the colour fully opaque, so it can be compared with the ARGB
    // value pixel() returns.
    const QRgb soviet = BrimholtGlobals::country(Powers::soviet)->mapColor | 0xFF000000;
    const QRgb german = BrimholtGlobals::country(Powers::germany)->mapColor | 0xFF000000;
    // The default byColor style shows the current holder.
    ASSERT_EQ(colourOf(), soviet);
    prefsWindow& w = open();
    w.mapDrawOptionButton[MapStyles::withNationalSymbols]->setChecked(true);
    EXPECT_EQ(colourOf(), german);
    w.mapDrawOptionButton[MapStyles::hybrid]->setChecked(true);
    EXPECT_EQ(colourOf(), german);
    // The close box rolls back to byColor, so the holder's colour returns.
    w.dismissBox->press();
    EXPECT_EQ(colourOf(), soviet);
}

// Every control is changed before OK; the style, animation, scrolling and dock settings preview at
// once, while stacking and map scale are only applied when OK is pressed.
TEST_F(PrefsWindowTest, OkKeepsEverySettingAndWritesTheFileOnlyThen) {
    prefsWindow& w = open();
    w.mapDrawOptionButton[2]->setChecked(true);
    w.stackPrefButton[2]->setChecked(true);
    w.mapSizeButton[3]->setChecked(true);
    w.animationSpeedButton[0]->setChecked(true);
    // Slider value 1 becomes a scrollRate of 50, as want records below.
    w.scrollRateSlider->setValue(1, true);
    w.bassAckwardScrollBox->setChecked(true);
    w.dockBox->setChecked(true);
    EXPECT_EQ(app().autoStackPref, AutoStack::ifOverlapping) << "stacking waits for OK";
    EXPECT_EQ(app().defaultMapSize, 1) << "so does the map scale";
    // Previewing never writes the file; only OK does.
    EXPECT_FALSE(QFile::exists(prefsFile()));
    // Only after OK are the stacking and map-scale choices in App, and only then does the file
    // exist.
    w.okButton->press();
    settle();
    EXPECT_EQ(prefsWindow::existing(), nullptr);

    // The style, stacking and map-size values equal the checked button indices; animation button 0
    // gives 2 and slider 1 gives 50.
    AppPreferences want;
    want.defaultUserName = QStringLiteral("Kit");
    want.territoryControlDisplayPref = 2;
    want.autoStackPref = 2;
    want.defaultMapSize = 3;
    want.animationRate = 2;
    want.scrollRate = 50;
    want.backwardsScrolling = true;
    want.requireOptionKeyForDock = true;
    EXPECT_TRUE(static_cast<AppPreferences&>(app()) == want);
    QFile file(prefsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written.size(), 17) << "the name, the chat box, five numbers and two flags";
    // Decoding what was written must give the same preferences back.
    EXPECT_TRUE(AppPreferences::decodePrefs(written) == want);
    EXPECT_FALSE(map().prefsButton->isCurrentButton);
}

// Stacking is set to never before opening, so the window starts from a non-default choice and
// Cancel must return to it, not to the default.
TEST_F(PrefsWindowTest, StackingAndMapScaleChosenThenCancelledStayAsTheyWere) {
    app().autoStackPref = AutoStack::never;
    prefsWindow& w = open();
    w.stackPrefButton[AutoStack::territoryWide]->setChecked(true);
    w.mapSizeButton[0]->setChecked(true);
    // The test expects AutoStack::territoryWide to be button index 2.
    EXPECT_EQ(w.stackPrefCanv->getSelectedButton(), w.stackPrefButton[2]);
    EXPECT_EQ(w.mapSizeCanv->getSelectedButton(), w.mapSizeButton[0]);
    // Changing two groups leaves the style group's byColor choice in place, so each group keeps
    // its own selection.
    EXPECT_EQ(w.canv[0]->getSelectedButton(), w.mapDrawOptionButton[0]) << "each group keeps its own choice";
    w.cancelButton->press();
    EXPECT_EQ(app().autoStackPref, AutoStack::never);
    EXPECT_EQ(app().defaultMapSize, 1);
}

// With default preferences the window shows style button 0, stacking button 1, animation button 1
// and a slider at 4 within 1..8.
TEST_F(PrefsWindowTest, TheDefaultsOpenAsTheWindowShowsThem) {
    prefsWindow& w = open();
    EXPECT_TRUE(w.mapDrawOptionButton[0]->isChecked());
    EXPECT_TRUE(w.stackPrefButton[1]->isChecked());
    EXPECT_TRUE(w.animationSpeedButton[1]->isChecked());
    EXPECT_EQ(w.scrollRateSlider->value(), 4);
    EXPECT_EQ(w.scrollRateSlider->minimum(), 1);
    EXPECT_EQ(w.scrollRateSlider->maximum(), 8);
    EXPECT_FALSE(w.bassAckwardScrollBox->isChecked());
    EXPECT_FALSE(w.dockBox->isChecked());
    // Linux has the Alt key and no dock: the key is asked for at the bottom
    // edge only, the top edge always shows the bar.
    EXPECT_EQ(w.dockBox->text(), "Require Alt key to show menu bar at bottom");
    // The checkbox must be at least as wide as its size hint, or part of the caption would be cut
    // off.
    EXPECT_LE(w.dockBox->sizeHint().width(), w.dockBox->width()) << "the whole caption shows";
    EXPECT_TRUE(w.labelField[11]->text().startsWith(
        "Brimholt hides the menu bar except when the pointer is near the top or bottom of the screen.  "))
        << w.labelField[11]->text().toStdString();
    // Neither the caption nor the note may use the words dock or option.
    for (const QString& text : {w.dockBox->text(), w.labelField[11]->text()})
        EXPECT_FALSE(text.contains("dock", Qt::CaseInsensitive) || text.contains("option", Qt::CaseInsensitive));
    EXPECT_TRUE(w.mapSizeButton[1]->isChecked());
    EXPECT_EQ(w.labelField[2]->text(), prefsWindow::styleNotes[0]);
    EXPECT_EQ(w.labelField[10]->text(), prefsWindow::scrollNoteOff);
    // labelField[5] is left empty in a game that is not networked.
    EXPECT_TRUE(w.labelField[5]->text().isEmpty()) << "a game at one machine";
    // Exactly one newline, so this label shows two lines.
    EXPECT_EQ(w.labelField[1]->text().count(QLatin1Char('\n')), 1);
    // The drag test below depends on this 585 by 701 size for its border band.
    EXPECT_EQ(w.size(), QSize(585, 701));
    EXPECT_EQ(w.okButton->pressableColor, 0xAABEDCu);
    w.cancelButton->press();
}

// When a note changes length its label grows or shrinks upward: hybrid ends at 195+48 = 243, like
// byColor's 207+36; the scroll note ends at 388+72 = 460, like 400+60.
TEST_F(PrefsWindowTest, NotesMoveToKeepTheirBottomEdges) {
    struct Step {
        const char* what;
        std::function<void(prefsWindow&)> act;
        int label;
        QRect want;
    };
    const Step steps[] = {
        {"hybrid", [](prefsWindow& w) { w.mapDrawOptionButton[2]->setChecked(true); }, 2, QRect(40, 195, 235, 48)},
        {"by colour", [](prefsWindow& w) { w.mapDrawOptionButton[0]->setChecked(true); }, 2, QRect(40, 207, 235, 36)},
        {"symbols", [](prefsWindow& w) { w.mapDrawOptionButton[1]->setChecked(true); }, 2, QRect(40, 207, 235, 36)},
        {"scrolling on", [](prefsWindow& w) { w.bassAckwardScrollBox->setChecked(true); }, 10,
         QRect(310, 388, 235, 72)},
        {"scrolling off", [](prefsWindow& w) { w.bassAckwardScrollBox->setChecked(false); }, 10,
         QRect(310, 400, 235, 60)},
    };
    prefsWindow& w = open();
    for (const Step& s : steps) {
        s.act(w);
        // windowRect gives the label's rectangle in the window's own coordinates.
        EXPECT_EQ(w.windowRect(w.labelField[s.label]), s.want) << s.what;
    }
    // Turning backwards scrolling off again brings back the off note text as well as its height.
    EXPECT_EQ(w.labelField[10]->text(), prefsWindow::scrollNoteOff);
    w.cancelButton->press();
    settle();

    // Set before opening, so the window must lay its notes out for these settings at once, not
    // only when a button is clicked.
    app().territoryControlDisplayPref = MapStyles::hybrid;
    app().backwardsScrolling = true;
    prefsWindow& again = open();
    EXPECT_EQ(again.windowRect(again.labelField[2]), QRect(40, 195, 235, 48)) << "opened in the hybrid style";
    EXPECT_EQ(again.labelField[2]->text(), prefsWindow::styleNotes[2]);
    EXPECT_EQ(again.windowRect(again.labelField[10]), QRect(310, 388, 235, 72));
    EXPECT_EQ(again.labelField[10]->text(), prefsWindow::scrollNoteOn);
    again.cancelButton->press();
}

// Arrow keys typed into the preferences window must still scroll the map behind it, using the
// previewed speed and direction.
TEST_F(PrefsWindowTest, ReturnAcceptsEscapeRollsBackAndOtherKeysReachTheMap) {
    prefsWindow& w = open();
    w.scrollRateSlider->setValue(8, true);
    // Slider value 8 is 8 × 50 = 400 pixels per arrow.
    EXPECT_EQ(rightArrowStep(&w), 400) << "typed into the preferences window, scrolled behind it";
    w.bassAckwardScrollBox->setChecked(true);
    // Backwards, mLeft rises by 400, which rightArrowStep reports as the width minus 400.
    EXPECT_EQ(rightArrowStep(&w), BrimholtGlobals::map.width() - 400) << "backwards";
    // Return acts as OK: it keeps the settings and writes the file.
    type(&w, Qt::Key_Return);
    settle();
    EXPECT_EQ(prefsWindow::existing(), nullptr);
    // The stored rate is the slider's 8 times 50.
    EXPECT_EQ(app().scrollRate, 400);
    EXPECT_TRUE(app().backwardsScrolling);
    EXPECT_TRUE(QFile::exists(prefsFile()));

    prefsWindow& again = open();
    // Escape rolls this change back, so the rate stays at the 400 kept by the first Return.
    again.scrollRateSlider->setValue(2, true);
    type(&again, Qt::Key_Escape);
    settle();
    EXPECT_EQ(prefsWindow::existing(), nullptr);
    EXPECT_EQ(app().scrollRate, 400);
}

// makeUndoable puts a state on the undo queue and the game is marked changed before the window
// opens, so the undo has an action to take back.
TEST_F(PrefsWindowTest, UndoingAnActionClosesTheWindowAndRollsThePreviewBack) {
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    BrimholtGlobals::game->changed = true;
    prefsWindow& w = open();
    w.mapDrawOptionButton[1]->setChecked(true);
    w.animationSpeedButton[0]->setChecked(true);
    // The undo closes the preferences window, and its previewed style and animation speed go back
    // to byColor and 4.
    EXPECT_TRUE(map().menuAction(QStringLiteral("UndoGameAction"), 0));
    settle();
    EXPECT_EQ(prefsWindow::existing(), nullptr);
    EXPECT_EQ(app().territoryControlDisplayPref, MapStyles::byColor);
    EXPECT_EQ(app().animationRate, 4);
    // The Preferences button must be usable again after this close too.
    EXPECT_TRUE(map().prefsButton->isEnabled());
}

// The Preferences menu entry, while the window is open, raises the same window without resetting
// its choices.
TEST_F(PrefsWindowTest, ThePreferencesEntryBringsTheOpenWindowBackWithItsChoices) {
    prefsWindow& w = open();
    w.animationSpeedButton[2]->setChecked(true);
    map().menuAction(QStringLiteral("Preferences"), 0);
    EXPECT_EQ(prefsWindow::existing(), &w) << "no second window";
    EXPECT_TRUE(w.animationSpeedButton[2]->isChecked());
    w.cancelButton->press();
    // Cancel goes back to the snapshot taken at the first opening, before the animation change,
    // not to one taken when the menu entry was chosen.
    EXPECT_EQ(app().animationRate, 4) << "the snapshot is the one taken at the first opening";
}

// While the preferences window is in front, the menu bar still routes commands to the map window.
TEST_F(PrefsWindowTest, TheMenusStillReachTheMainWindowWhileItIsInFront) {
    prefsWindow& w = open();
    w.animationSpeedButton[0]->setChecked(true);
    ASSERT_TRUE(BrimholtGlobals::makeUndoable());
    MenuBar1::instance().dispatch(QStringLiteral("Preferences"), 0);
    EXPECT_EQ(prefsWindow::existing(), &w);
    // menuWindow still names the map window as the menu handler.
    EXPECT_EQ(MenuBar1::menuWindow(), static_cast<MenuHandler*>(&map()));
    MenuBar1::instance().dispatch(QStringLiteral("UndoGameAction"), 0);
    settle();
    // The undo sent through the menu bar closes the window and rolls its preview back, just as the
    // map's own menu action does.
    EXPECT_EQ(prefsWindow::existing(), nullptr) << "the undo ended the game in progress";
    EXPECT_EQ(app().animationRate, 4);
}

// The window drags only from a band 15 pixels wide round its 585 by 701 face: x up to 14 or from
// 571 (585 - 14), y up to 14 or from 687 (701 - 14).
TEST_F(PrefsWindowTest, OnlyTheBorderBandDragsTheWindow) {
    prefsWindow& w = open();
    // Each side has a pair of points, one inside the band and the next pixel just outside it.
    const std::pair<QPoint, bool> presses[] = {
        {{14, 300}, true},  {{15, 300}, false}, {{570, 300}, false}, {{571, 300}, true},
        {{300, 14}, true},  {{300, 15}, false}, {{300, 686}, false}, {{300, 687}, true},
    };
    for (auto [at, drags] : presses) {
        // The press has window-local and global coordinates, as a real click would.
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        EXPECT_EQ(w.dragging.press(&press), drags) << at.x() << "," << at.y();
        // Released after each press so the next press starts with no drag in progress.
        w.dragging.release();
    }
    w.cancelButton->press();
}

// In a network game every OK sends the stacking choice to the other players, even when it has not
// changed; Cancel sends nothing.
TEST_F(PrefsWindowTest, ANetworkGameHearsTheStackingChoiceAtEveryOk) {
    auto game = std::make_shared<NetworkGame>();
    startGame(game);
    prefsWindow& w = open();
    EXPECT_EQ(w.labelField[5]->text(), prefsWindow::networkNote);
    w.okButton->press();
    settle();
    ASSERT_EQ(game->sent.size(), 1) << "also when the choice is unchanged";
    // The body is the chosen stacking index as text; the default choice is button 1, hence "1".
    EXPECT_EQ(game->sent[0], std::make_pair(int(GM::autoStackPref), QByteArray("1")));

    prefsWindow& again = open();
    again.stackPrefButton[0]->setChecked(true);
    again.cancelButton->press();
    EXPECT_EQ(game->sent.size(), 1) << "Cancel sends nothing";
    // OK here is pressed on the window found through existing(), the one open() just opened.
    open().stackPrefButton[0]->setChecked(true);
    prefsWindow::existing()->okButton->press();
    ASSERT_EQ(game->sent.size(), 2);
    // Choosing button 0 sends "0".
    EXPECT_EQ(game->sent[1].second, QByteArray("0"));
}
