/*
 * Tests drive the shared menu bar through its public calls. They check each entry's caption,
 * shortcut, auto-enable flag and parent menu. They check that a choice goes to the front window
 * and then to an application handler, that item arrays grow by index, and which screen edges show
 * the bar. They also check where the keyboard goes when a menu of a full-screen map's bar closes
 * over a floating panel. The fixture clears the window list and calls rebuildForTests before each
 * test, so array elements and handlers added by one test do not reach the next; the later tests
 * rely on SplitOption starting with a single element.
 */
#include "app/MenuBar1.h"
#include "app/App.h"
#include "app/SplitStackMenuHeader.h"

#include "app/WindowList.h"
#include "app/blackBackground.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window in front that handles some entries and enables one.
class HandlingWindow : public QWidget, public MenuHandler {
public:
    // Answers true only for names in handled; dispatch and updateEnabling ask this to decide
    // whether this window takes an entry.
    bool handlesMenuItem(const QString& name) const override { return handled.contains(name); }
    // Records the name with the index appended, so "SplitOption" with index 2 becomes
    // "SplitOption2", and returns answer; returning false lets the choice go on to the application
    // handler.
    bool menuAction(const QString& name, int index) override {
        chosen.append(name + QString::number(index));
        return answer;
    }
    // Enables exactly the entries named in enabled; an entry that is not auto-enabled stays
    // disabled unless it is listed here.
    void enableMenuItems() override {
        for (const QString& name : enabled) MenuBar1::instance().item(name)->setEnabled(true);
    }
    // handled and enabled are set by each test before dispatch; chosen is what the tests compare
    // afterwards.
    QStringList handled, enabled, chosen;
    bool answer = true;
};

class MenuBarTest : public ::testing::Test {
protected:
    // Clearing the list before the rebuild means no window left over from an earlier test is in
    // front when enabling is first worked out.
    void SetUp() override {
        WindowList::instance().clear();
        MenuBar1::rebuildForTests();
    }
    void TearDown() override { WindowList::instance().clear(); }
};

} // namespace

TEST_F(MenuBarTest, EveryEntryHasItsCaptionShortcutAndPlace) {
    // caption is the exact action text, with & mnemonics and the Unicode ellipsis; keys is a
    // QKeySequence string in which "" means no shortcut; parent is the menu or submenu whose
    // actions must contain the entry.
    struct Want {
        const char *name, *parent, *caption, *keys;
        bool autoEnabled;
    };
    // Submenu entries such as SplitSelection and UnloadOneOrBoth also appear as the parent of
    // their own items, and UnloadTransport and UnloadOneOrBoth share a caption but are told apart
    // by name.
    const Want entries[] = {
        {"AboutItem", "HelpMenu", "About Brimholt", "", true},
        {"FileNewGame", "FileMenu", "New Game", "Ctrl+N", false},
        {"FileRevert", "FileMenu", "Revert Game", "", false},
        {"FileLoadGame", "FileMenu", "Load Saved Game\u2026", "Ctrl+O", false},
        {"FileRestoreAutoSave", "FileMenu", "Restore From AutoSave\u2026", "", false},
        {"FileSaveGame", "FileMenu", "Save Game\u2026", "Ctrl+S", false},
        {"FileExit", "FileMenu", "Exit To Main Menu", "Ctrl+E", false},
        {"FileQuit", "FileMenu", "&Quit", "Ctrl+Q", true},
        {"EditUndo", "EditMenu", "&Undo", "Ctrl+Z", true},
        {"EditCut", "EditMenu", "Cu&t", "Ctrl+X", true},
        {"EditCopy", "EditMenu", "&Copy", "Ctrl+C", true},
        {"EditPaste", "EditMenu", "&Paste", "Ctrl+V", true},
        {"EditClear", "EditMenu", "&Delete", "", true},
        {"EditSelectAll", "EditMenu", "Select &All", "Ctrl+A", true},
        {"Preferences", "EditMenu", "Preferences\u2026", "Ctrl+,", false},
        {"UndoGameAction", "Game_Menu", "Undo Last Action", "Ctrl+Shift+Z", false},
        {"SkipToBattle", "Game_Menu", "Skip To Battle\u2026", "", false},
        {"NextPlane", "Game_Menu", "Select Next Airborne Plane", "Ctrl+Right", false},
        {"ViewWeaponsAdvances", "Game_Menu", "View Weapons Advances", "", true},
        {"ReviewRules", "Game_Menu", "Review Rules Settings", "", true},
        {"SplitSelection", "ActionMenu", "Select More/Fewer", "", false},
        {"SplitOption", "SplitSelection", "Select 1", "Ctrl+1", true},
        {"StrategicBomb", "ActionMenu", "Perform Strategic Bombing Raid", "Ctrl+B", false},
        {"UnloadTransport", "ActionMenu", "Unload Transport", "Ctrl+U", false},
        {"UnloadOneOrBoth", "ActionMenu", "Unload Transport", "", false},
        {"UnloadOne", "UnloadOneOrBoth", "Unload One Unit", "Ctrl+Alt+1", true},
        {"UnloadBoth", "UnloadOneOrBoth", "Unload Both Units", "Ctrl+Alt+2", true},
        {"BombardOrNot", "ActionMenu", "Exclude From Amphibious Assault", "", false},
        {"DeclareIntendedMove", "ActionMenu", "Declare Intended Move", "Ctrl+I", false},
        {"RocketAttack", "ActionMenu", "Launch Rocket Attack", "Ctrl+R", false},
        {"SendMessageTo", "NetworkMenu", "Send Message To", "", false},
        {"MessageMenuItem", "SendMessageTo", "some user", "", true},
        {"ConnectToServer", "NetworkMenu", "Connect To Server", "", false},
    };
    MenuBar1& bar = MenuBar1::instance();
    for (const Want& w : entries) {
        QAction* action = bar.item(QString::fromLatin1(w.name));
        // ASSERT rather than EXPECT, because the checks that follow would dereference a null
        // action.
        ASSERT_NE(action, nullptr) << w.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(w.caption)) << w.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(w.keys))) << w.name;
        // The auto-enable flag is read from a dynamic property on the action, so it is false
        // wherever the property was never set.
        EXPECT_EQ(action->property("brimholtAutoEnabled").toBool(), w.autoEnabled) << w.name;
        // menu(parent) is used without a null check, so every parent named in the table must exist
        // as a menu.
        EXPECT_TRUE(bar.menu(QString::fromLatin1(w.parent))->actions().contains(action)) << w.name;
    }
    // The six menus in order, then 41 entries in all (separators included).
    QStringList menus;
    QWidget window;
    // barIn gives a fresh window its own QMenuBar; its top-level actions carry the menu names as
    // object names, in bar order.
    for (QAction* a : bar.barIn(&window)->actions()) menus.append(a->objectName());
    EXPECT_EQ(menus, (QStringList{"FileMenu", "EditMenu", "Game_Menu", "ActionMenu", "NetworkMenu", "HelpMenu"}));
    int entries41 = 0;
    // Counts every table row whose kind is not menu, so adding or removing any item or separator
    // changes the total.
    for (const MenuEntry& e : menuTable()) entries41 += e.kind != MenuEntry::menu;
    EXPECT_EQ(entries41, 41);
    EXPECT_EQ(&MenuBar1::instance(), &bar) << "one bar";
}

TEST_F(MenuBarTest, PairsThatLookAlikeStayDistinct) {
    MenuBar1& bar = MenuBar1::instance();
    // Ctrl+Z and Ctrl+Shift+Z are both undo-like but belong to different entries, as do Ctrl+1 and
    // Ctrl+Alt+1.
    EXPECT_NE(bar.item("EditUndo")->shortcut(), bar.item("UndoGameAction")->shortcut());
    EXPECT_NE(bar.item("SplitOption")->shortcut(), bar.item("UnloadOne")->shortcut());
    EXPECT_NE(bar.item("UnloadTransport"), bar.item("UnloadOneOrBoth"));
    EXPECT_NE(bar.menu("UnloadOneOrBoth"), nullptr) << "the second Unload Transport is a submenu";
}

TEST_F(MenuBarTest, ChoicesGoToTheFrontWindowThenTheApplication) {
    MenuBar1& bar = MenuBar1::instance();
    QStringList appChosen;
    // The application handler receives the index and returns true to report the choice as handled.
    bar.registerAppHandler("AboutItem", [&](int) {
        appChosen.append("AboutItem");
        return true;
    });
    HandlingWindow window;
    // AboutItem is listed so the window is asked first; it only reaches the application handler
    // once the window answers false.
    window.handled = {"FileSaveGame", "AboutItem", "ViewWeaponsAdvances"};
    WindowList::instance().show(&window);

    // Traced: FileSaveGame is not auto-enabled and enabled is empty, so it stays off;
    // ViewWeaponsAdvances is auto-enabled and handled, so it is on; ReviewRules is auto-enabled
    // but handled by nobody, so it is off.
    bar.updateEnabling();
    EXPECT_FALSE(bar.item("FileSaveGame")->isEnabled()) << "not auto-enabled and nobody enables it";
    EXPECT_TRUE(bar.item("ViewWeaponsAdvances")->isEnabled()) << "auto-enabled with a handler in front";
    EXPECT_FALSE(bar.item("ReviewRules")->isEnabled()) << "auto-enabled but nobody handles it";
    bar.dispatch("FileSaveGame", 0);
    EXPECT_TRUE(window.chosen.isEmpty()) << "a disabled entry does nothing, also by shortcut";

    window.enabled = {"FileSaveGame"};
    // No updateEnabling runs between filling enabled and this call, so the expectation holds only
    // if dispatch refreshes enabling before it checks the entry.
    bar.dispatch("FileSaveGame", 0);
    EXPECT_EQ(window.chosen, QStringList{"FileSaveGame0"});

    window.answer = false; // the window passes it on
    // The window still records "AboutItem0" before it declines; only appChosen is checked here.
    bar.dispatch("AboutItem", 0);
    EXPECT_EQ(appChosen, QStringList{"AboutItem"});
}

TEST_F(MenuBarTest, FloatingPanelsLeaveTheEntriesToTheWindowBehindThem) {
    MenuBar1& bar = MenuBar1::instance();
    HandlingWindow window;
    window.handled = window.enabled = {"FileSaveGame"};
    WindowList::instance().show(&window);
    // A Qt::Tool window floats: it becomes front-most, yet the next dispatch skips it and reaches
    // the window behind.
    QWidget panel(nullptr, Qt::Tool);
    WindowList::instance().show(&panel);
    ASSERT_EQ(WindowList::instance().frontMost(), &panel);
    bar.dispatch("FileSaveGame", 0);
    EXPECT_EQ(window.chosen, QStringList{"FileSaveGame0"});
    // A click on the bar along the backdrop brings the backdrop to the front.
    WindowList::instance().show(blackBackground::instance());
    // The backdrop is now in front, but the entry still goes to the same window, giving a second
    // record.
    bar.dispatch("FileSaveGame", 0);
    EXPECT_EQ(window.chosen.size(), 2) << "the entries stay with the window that was in front";
    // Hidden so that the alert case below sees only the window, the panel and the alert.
    blackBackground::instance()->hide();
    // A window in front that handles nothing and does not float (an alert)
    // holds every entry.
    QWidget alert;
    // Application modality makes the widget an alert that does not float, so the search for a
    // handler stops at it.
    alert.setWindowModality(Qt::ApplicationModal);
    WindowList::instance().show(&alert);
    bar.dispatch("FileSaveGame", 0);
    EXPECT_EQ(window.chosen.size(), 2);
    // With the alert in front, menuWindow finds no window to take the entries.
    EXPECT_EQ(MenuBar1::menuWindow(), nullptr);
}

TEST_F(MenuBarTest, ItemArraysGrowWithTheNextIndex) {
    MenuBar1& bar = MenuBar1::instance();
    // Each call appends after index 0, the table's own SplitOption, and returns the new action,
    // which goes to the end of the SplitSelection submenu.
    QAction* second = bar.addArrayElement("SplitOption");
    QAction* third = bar.addArrayElement("SplitOption");
    EXPECT_EQ(bar.item("SplitOption", 1), second);
    EXPECT_EQ(bar.item("SplitOption", 2), third);
    EXPECT_EQ(bar.menu("SplitSelection")->actions().last(), third);
    HandlingWindow window;
    window.handled = {"SplitOption"};
    WindowList::instance().show(&window);
    // The index given to dispatch reaches menuAction unchanged, so the record is "SplitOption2".
    bar.dispatch("SplitOption", 2);
    EXPECT_EQ(window.chosen, QStringList{"SplitOption2"});
}

// With h = 900 the cases show a top band of y 0 to 24, which shows the bar whatever Alt does, and
// a bottom band of y 876 to 899, which shows it unless requireAlt is set and Alt is up; y 25 and y
// 875 are just outside them.
TEST(MenuBarEdges, TheTopEdgeAlwaysTheBottomEdgeWithAltOnlyWhenThePreferenceAsks) {
    const int h = 900;
    using E = BarEdge;
    struct Case {
        int y;
        bool requireAlt, altHeld;
        E edge;
    };
    const Case cases[] = {
        {0, false, false, E::top},        {24, false, false, E::top},       {25, false, false, E::none},
        {24, true, true, E::top},         {450, true, true, E::none},       {450, false, false, E::none},
        {h - 25, false, false, E::none},  {h - 25, true, true, E::none},    {h - 24, false, false, E::bottom},
        {h - 1, false, false, E::bottom}, {h - 1, false, true, E::bottom},  {h - 24, true, true, E::bottom},
        {h - 1, true, true, E::bottom},   {h - 1, true, false, E::none},    {h - 24, true, false, E::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBar1::menuBarEdgeAt(c.y, h, c.requireAlt, c.altHeld), c.edge)
            << c.y << ' ' << c.requireAlt << c.altHeld;
}

TEST_F(MenuBarTest, SelectMoreOrFewerFitsTheStackAndOnlyGrows) {
    MenuBar1& bar = MenuBar1::instance();
    // Lists the visible SplitOption elements by caption, with * after the checked one, in index
    // order.
    auto shown = [&] {
        QStringList s;
        for (int k = 0; k < SplitStackMenuHeader::numItems(bar); ++k) {
            const QAction* a = bar.item("SplitOption", k);
            if (a->isVisible()) s << a->text() + (a->isChecked() ? "*" : "");
        }
        return s.join(' ');
    };
    // An element made outside the fit, with the entry's own caption, is
    // captioned by its place.
    bar.addArrayElement("SplitOption");
    // The cases read as configure(bar, stack size, selected count): 3 and 3 show three elements
    // with the third checked.
    SplitStackMenuHeader::configure(bar, 3, 3);
    EXPECT_EQ(shown(), "Select 1 Select 2 Select 3*");
    // Element k gets the digit k + 1, so index 1 takes the shortcut for 2.
    EXPECT_EQ(bar.item("SplitOption", 1)->shortcut(), QKeySequence(qtShortcut("Cmd+2")));
    SplitStackMenuHeader::configure(bar, 3, 2);
    EXPECT_EQ(shown(), "Select 1 Select 2* Select 3");
    SplitStackMenuHeader::configure(bar, 3, 2);
    // Configuring the same size again adds no elements.
    EXPECT_EQ(SplitStackMenuHeader::numItems(bar), 3) << "the same stack again makes nothing";
    // Growing to 12 adds elements; a selected count of 0 leaves every element unchecked.
    SplitStackMenuHeader::configure(bar, 12, 0);
    EXPECT_EQ(SplitStackMenuHeader::numItems(bar), 12);
    EXPECT_FALSE(shown().contains('*')) << "nothing selected, nothing checked";
    // Index 8 takes digit 9, the last; index 9 would need ten, so it gets no shortcut.
    EXPECT_EQ(bar.item("SplitOption", 8)->shortcut(), QKeySequence(qtShortcut("Cmd+9")));
    EXPECT_TRUE(bar.item("SplitOption", 9)->shortcut().isEmpty()) << "no digit for ten";
    EXPECT_EQ(bar.item("SplitOption", 11)->text(), "Select 12");
    // Shrinking to 2 hides elements 3 to 12 but keeps them, so the count stays 12 for later
    // growth.
    SplitStackMenuHeader::configure(bar, 2, 1);
    EXPECT_EQ(shown(), "Select 1* Select 2");
    EXPECT_EQ(SplitStackMenuHeader::numItems(bar), 12) << "hidden, never removed";
}

namespace {
// A full-screen map with its menu bar shown and a floating panel over it.
class MapWithAPanel : public MenuBarTest {
protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        // The map covers the primary screen, the case in which the map holds the bar itself.
        map.setGeometry(QGuiApplication::primaryScreen()->geometry());
        WindowList::instance().show(&map);
        // Waiting here means the map has the keyboard before the panel appears over it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
        panel.setGeometry(100, 100, 200, 150);
        WindowList::instance().show(&panel);
        // The bar is shown in the map before barIn is read, and the assertion checks that it is
        // visible.
        MenuBar1::setMenuBarVisible(&map, true);
        bar = MenuBar1::instance().barIn(&map);
        ASSERT_TRUE(bar && bar->isVisible());
    }
    void TearDown() override {
        MenuBar1::setMenuBarVisible(&map, false);
        MenuBarTest::TearDown();
    }
    // Activation arrives asynchronously, so this polls for up to one second instead of checking
    // once.
    static bool active(QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 1000);
    }
    QWidget map{nullptr, Qt::Window | Qt::FramelessWindowHint};
    // Owned by the map and of type Tool, so it floats above the map.
    QWidget panel{&map, Qt::Tool | Qt::FramelessWindowHint};
    QMenuBar* bar = nullptr;
};
} // namespace

TEST_F(MapWithAPanel, AMenuOfTheMapsBarGivesTheKeyboardBackToThePanelThatHadIt) {
    QMenu* file = MenuBar1::instance().menu(QStringLiteral("FileMenu"));
    // The centre of the File title in bar coordinates, used for the click that opens the menu.
    const QPoint fileTitle = bar->actionGeometry(file->menuAction()).center();

    // Whether the click on the bar gave the map the keyboard (the desktop
    // does so), or the player had given it to the map before.
    for (const bool clickGaveIt : {true, false}) {
        // Panel first, then map: the second activation stands for the desktop handing the map the
        // keyboard on a click.
        panel.activateWindow();
        ASSERT_TRUE(active(&panel));
        map.activateWindow();
        ASSERT_TRUE(active(&map));
        // A key press on the map stands for the player having used it, so the later click no
        // longer counts as the one that took the keyboard from the panel.
        if (!clickGaveIt) QTest::keyClick(&map, Qt::Key_Shift);
        QTest::mouseClick(bar, Qt::LeftButton, {}, fileTitle);
        ASSERT_TRUE(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
        ASSERT_FALSE(file->isVisible());
        if (clickGaveIt) {
            EXPECT_TRUE(active(&panel));
        } else {
            // Two rounds of events let any queued activation change run; an absence cannot be
            // polled for, so there is no wait loop.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_NE(QApplication::activeWindow(), &panel) << "the map keeps what the player gave it";
        }
    }
}

TEST_F(MapWithAPanel, AClickOnTheMapsBarBesideItsMenusLeavesTheMapTheKeyboardThroughALaterMenu) {
    QMenu* file = MenuBar1::instance().menu(QStringLiteral("FileMenu"));
    panel.activateWindow();
    ASSERT_TRUE(active(&panel));
    map.activateWindow(); // the desktop's answer to the click on the bar
    ASSERT_TRUE(active(&map));
    // Near the right end of the bar, past the last menu title, so the click opens nothing.
    const QPoint beside(bar->width() - 5, bar->height() / 2);
    QCursor::setPos(bar->mapToGlobal(beside)); // where Alt keeps the bar
    QTest::mouseClick(bar, Qt::LeftButton, {}, beside);
    ASSERT_FALSE(bar->activeAction()) << "no menu opened";
    // The player clicked the map; a menu opened from the keyboard later is
    // no click on the bar that took the keyboard from the panel.
    QTest::keyClick(&map, Qt::Key_F, Qt::AltModifier);
    // Alt+F opens the File menu from the keyboard after the click beside the menus.
    ASSERT_TRUE(file->isVisible());
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_FALSE(file->isVisible());
    QCoreApplication::processEvents();
    // Two rounds of events let any queued activation change run before the check.
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::activeWindow(), &panel) << "the map keeps what the player gave it";
}

TEST_F(MapWithAPanel, AWindowAChoiceOfTheMapsBarBringsUpOverAPanelGivesThePanelTheKeyboardWhenItCloses) {
    QMenu* help = MenuBar1::instance().menu(QStringLiteral("HelpMenu"));
    ASSERT_NE(help, nullptr);
    panel.activateWindow();
    ASSERT_TRUE(active(&panel));
    map.activateWindow(); // the desktop's answer to the click on the bar
    ASSERT_TRUE(active(&map));
    // A click on the Help title opens the Help menu.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(help->isVisible());
    // The choice closes the menu and brings up a panel of its own (the about box).
    help->hide();
    // Owned by the map and of type Tool, like the panel, so it floats over the map.
    QWidget about(&map, Qt::Tool | Qt::FramelessWindowHint);
    about.setGeometry(150, 150, 100, 80);
    WindowList::instance().show(&about);
    about.activateWindow();
    ASSERT_TRUE(active(&about));
    // Hiding the about box must send the keyboard to the panel, which had it before the click on
    // the bar.
    about.hide();
    EXPECT_TRUE(active(&panel)) << "the panel the player had, not the map whose bar was clicked";
}

TEST_F(MenuBarTest, AltPressedAgainAfterTheWindowSwitcherTookItsReleaseShowsTheBarAtTheBottom) {
    App* app = App::instance();
    ASSERT_NE(app, nullptr);
    // The shared App setting is saved here and put back at the end, so the test can require Alt
    // for the bottom edge.
    const bool asked = app->requireOptionKeyForDock;
    app->requireOptionKeyForDock = true;
    QWidget map(nullptr, Qt::Window | Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    map.setGeometry(screen);
    WindowList::instance().show(&map);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
    // The bottom row of the screen lies inside the bottom band of the edge rule.
    const QPoint bottom(screen.center().x(), screen.bottom());
    QCursor::setPos(bottom);
    // Sends only a KeyPress, never a release, as when the window switcher takes the release; the
    // timestamp tells the two presses apart.
    const auto altPress = [&map](quint64 time) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(&map, &press);
    };
    // Alt+Tab: the press reaches the program, the switcher takes the release;
    // the pointer then leaves the edge and comes back with Alt let go.
    altPress(1000);
    ASSERT_EQ(MenuBar1::instance().shownIn(), &map);
    // Moving away and back with Alt not held hides the bar, because the bottom edge needs Alt
    // here.
    MenuBar1::followPointer(&map, screen.center(), false);
    MenuBar1::followPointer(&map, bottom, false);
    ASSERT_EQ(MenuBar1::instance().shownIn(), nullptr);
    // A new press with a later timestamp while the pointer is still at the bottom.
    altPress(2000);
    EXPECT_EQ(MenuBar1::instance().shownIn(), &map) << "Alt held at the bottom edge shows the bar";
    // The bar is hidden again before the setting is restored.
    MenuBar1::setMenuBarVisible(&map, false);
    app->requireOptionKeyForDock = asked;
}
