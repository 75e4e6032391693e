#include "app/App.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "frontend/mainMenu.h"
#include "screens/aboutBox.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FrontWindow : public QWidget, public MenuHandler {
public:
    bool handlesMenuItem(const QString& name) const override { return name == QLatin1String("FileSaveGame"); }
    bool menuAction(const QString& name, int) override {
        chosen.append(name);
        return true;
    }
    void enableMenuItems() override {
        if (saveAllowed) MenuBar1::instance().item("FileSaveGame")->setEnabled(true);
    }
    QStringList chosen;
    bool saveAllowed = false;
};

} // namespace

TEST(StartUp, AnOrdinaryLaunchShowsTheBackdropThenTheStartWindow) {
    QTemporaryDir prefs;
    AppPreferences::folderForTests = prefs.path();
    WindowList::instance().clear();
    App& app = *App::instance();
    ASSERT_TRUE(app.eventOpen());
    MenuBar1& bar = MenuBar1::instance();
    EXPECT_FALSE(bar.menu("Game_Menu")->menuAction()->isVisible());
    EXPECT_FALSE(bar.menu("ActionMenu")->menuAction()->isVisible());
    EXPECT_TRUE(bar.menu("FileMenu")->menuAction()->isVisible());
    EXPECT_EQ(BrimholtGlobals::mapSize, 1) << "the defaults are in force before the splash";
    EXPECT_EQ(WindowList::instance().frontMost(), blackBackground::instance());
    EXPECT_FALSE(BrimholtGlobals::territories.isEmpty()) << "the world is built";
    EXPECT_FALSE(QFileInfo::exists(AppPreferences::prefsFilePath())) << "nothing is written";

    aboutBox::splashMilliseconds = 0;
    app.eventNewDocument();
    EXPECT_EQ(WindowList::instance().frontMost(), mainMenu::instance());
    EXPECT_TRUE(blackBackground::instance()->isVisible());
    AppPreferences::folderForTests.clear();
}

TEST(StartUp, AShortcutActsOnlyWhenTheFrontWindowEnablesItsEntry) {
    MenuBar1::rebuildForTests();
    WindowList::instance().clear();
    FrontWindow window;
    MenuBar1::instance().attachShortcutsTo(&window);
    WindowList::instance().show(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(window.chosen.isEmpty()) << "Save Game is not enabled";
    window.saveAllowed = true;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.chosen, QStringList{"FileSaveGame"});
    WindowList::instance().clear();
}
