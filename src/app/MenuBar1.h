#pragma once
// The one menu bar: File, Edit, Game, Unit Action and Network.
//
// Linux has no global menu bar, so the bar lives in a thin strip window along
// the top of the screen, above every window of the program. It shows only
// while the front-most non-floating window asks for it (its menu-bar-visible
// setting; the windows set it while the pointer is near the top edge).
//
// Every entry is a QAction whose objectName is the entry's name. Choosing an
// entry, by mouse or shortcut, goes to the front window's handler of that name
// (a MenuHandler), else to the application's, else to the entry's default;
// before a menu opens and before a choice acts, the enabling rule runs.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// One entry of the menu table, as the game names it.
struct MenuEntry {
    const char* parent;   // the menu or submenu it stands in
    const char* name;     // how code finds it
    const char* caption;  // "&" marks the mnemonic; "-" is a separator
    const char* shortcut; // "Cmd+Shift+Z"; Cmd is Control here, Option is Alt; "" none
    bool autoEnabled;
    enum Kind { item, menu, submenu, separator, itemArray } kind;
};

// The whole bar, menus first in their order, then each menu's entries.
const QList<MenuEntry>& menuTable();
// "Cmd+Option+1" as Qt writes it: "Ctrl+Alt+1".
QString qtShortcut(const QString& shortcut);

// What a window does with the menu entries: the handlers under entry names
// and the enabling handler. Windows inherit it.
class MenuHandler {
public:
    virtual ~MenuHandler() = default;
    // True when the window has a handler for the entry; makes an
    // auto-enabled entry enabled while the window is in front.
    virtual bool handlesMenuItem(const QString& name) const {
        (void)name;
        return false;
    }
    // The handler; index is the element of an item array. True: handled.
    virtual bool menuAction(const QString& name, int index) {
        (void)name;
        (void)index;
        return false;
    }
    // Enables the entries that are not auto-enabled, as the window's state allows.
    virtual void enableMenuItems() {}
};

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    // The one bar, built on first use.
    static MenuBar1& instance();
    // Builds a fresh bar for a test; the strip window is not shown.
    static void rebuildForTests();
    ~MenuBar1() override;

    QMenuBar* bar() const { return menuBar; }
    QWidget* strip() const { return stripWindow; }

    // An entry by name; an item array's element by name and index.
    QAction* item(const QString& name, int index = 0) const;
    QMenu* menu(const QString& name) const;
    // Adds the next element to an item array ("SplitOption",
    // "MessageMenuItem"), after the existing ones; its index is the count.
    QAction* addArrayElement(const QString& name);
    int arrayCount(const QString& name) const;

    // The application's handlers, registered at start-up.
    using AppHandler = std::function<bool(int index)>;
    void registerAppHandler(const QString& name, AppHandler handler);
    // The application's enabling handler.
    void setAppEnabler(std::function<void()> enabler) { appEnabler = std::move(enabler); }

    // The enabling rule: every entry off, auto-enabled entries on where a
    // handler is reachable, then the application's and the front window's
    // enabling handlers.
    void updateEnabling();
    // A choice of an entry: front window, then application, then default.
    // The enabling rule runs first, so a disabled entry does nothing.
    void dispatch(const QString& name, int index);
    // Qt looks a shortcut up before any handler of ours could run the
    // enabling rule, and ignores the shortcut of a disabled action. So while
    // no menu is open every entry with a shortcut stays enabled for Qt, and
    // dispatch() decides.
    void armShortcuts();

    // Qt acts on a shortcut only while a widget holding its action is shown,
    // and the strip is mostly hidden: the backdrop, shown for the whole run,
    // holds the shortcuts too.
    void attachShortcutsTo(QWidget* window);

    // The menu-bar-visible setting of a window, and the strip that follows the
    // front-most non-floating window's setting.
    static void setMenuBarVisible(QWidget* window, bool visible);
    static bool menuBarVisible(const QWidget* window);
    void refreshStrip();
    // The edge rule the windows share: shown in the top 25 rows of the
    // screen. The bottom edge, where a dock would be, shows nothing on Linux,
    // whatever the dock key.
    static bool menuBarWantedAt(int y, int height, bool requireOptionKey, bool optionHeld);
    // The window whose handlers the entries reach: the front-most visible
    // window, passing over floating panels that handle nothing; none while
    // a window that handles nothing (an alert) is in front.
    static MenuHandler* menuWindow();

private:
    MenuBar1();
    void build();
    QAction* addAction(QMenu* parent, const MenuEntry& entry, int index);
    bool reachable(const QString& name) const;
    void connectAction(QAction* action);

    QWidget* stripWindow = nullptr;
    QMenuBar* menuBar = nullptr;
    QHash<QString, QMenu*> menus;
    QHash<QString, QList<QAction*>> actions; // name -> elements by index
    QHash<QString, AppHandler> appHandlers;
    std::function<void()> appEnabler;
    QList<QPointer<QWidget>> shortcutHolders;
};
