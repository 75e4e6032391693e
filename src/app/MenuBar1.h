#pragma once
// The one menu bar: File, Edit, Game, Unit Action and Network.
//
// Linux has no global menu bar, so the bar is shown inside a window of the
// program: the front-most window that reaches the screen's edge (the full-screen
// main window, or the backdrop behind a smaller window), as a row of its own
// along that edge. A window manager stacks it with that window, so it is never
// hidden behind another of ours. It shows only while the front-most non-floating
// window asks for it (its menu-bar-visible setting; the windows set it as the
// pointer nears the screen's edges, and when Alt is pressed or let go).
//
// Every entry is a QAction whose objectName is the entry's name, and the bar of
// each window holds the same menus and entries. Choosing an entry, by mouse or
// shortcut, goes to the front window's handler of that name (a MenuHandler),
// else to the application's, else to the entry's default; the enabling rule
// runs before a menu opens, before a shortcut is looked up and before a choice
// acts.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QCloseEvent;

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
    virtual bool handlesMenuItem(const QString& /*name*/) const { return false; }
    // The handler; index is the element of an item array. True: handled.
    virtual bool menuAction(const QString& /*name*/, int /*index*/) { return false; }
    // Enables the entries that are not auto-enabled, as the window's state allows.
    virtual void enableMenuItems() {}
};

// Where a window wants the bar: nowhere, along the screen's top edge, or
// along its bottom edge.
enum class BarEdge { none, top, bottom };

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    // The one bar, built on first use.
    static MenuBar1& instance();
    // Builds a fresh bar for a test.
    static void rebuildForTests();
    ~MenuBar1() override;

    // The bar row inside a window, made on first use; it holds the menus.
    QMenuBar* barIn(QWidget* window);
    // The window whose bar is on screen, or none.
    QWidget* shownIn() const;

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
    // enabling handlers. It runs before a menu opens and, through an
    // application event filter, before Qt looks a shortcut up, so a shortcut
    // acts exactly when its entry would be enabled.
    void updateEnabling();
    // A choice of an entry: front window, then application, then default.
    // The enabling rule runs first, so a disabled entry does nothing.
    void dispatch(const QString& name, int index);
    // A close from the desktop (the window manager's close button, Alt+F4)
    // of a window the program cannot go on without: the backdrop, the start
    // window, the main game window. Refused, and File > Quit is chosen once
    // the event is over, by its own rules (the save question; nothing while a
    // dialog or a roll holds the game). True when the close came from the
    // desktop; the program's own closes go on.
    static bool quitInsteadOfDesktopClose(QCloseEvent* event);

    // Qt acts on a shortcut only while a widget holding its action is shown,
    // and the bars are mostly hidden: the backdrop, shown for the whole run,
    // holds the shortcuts too.
    void attachShortcutsTo(QWidget* window);

    // The menu-bar-visible setting of a window (visible: along the top), and
    // the bar that follows the front-most non-floating window's setting.
    static void setMenuBarVisible(QWidget* window, bool visible);
    static void setMenuBarEdge(QWidget* window, BarEdge edge);
    static bool menuBarVisible(const QWidget* window);
    static BarEdge menuBarEdge(const QWidget* window);
    void refreshBar();
    // The edge rule the windows share, y counted from the screen's top: the
    // top band shows the bar along the top; the bottom band shows it along the
    // bottom, only while Alt is held when the preference asks for the key.
    // The bar along the bottom stays inside its band, and the main window
    // keeps its controls out of that band, so the bar never covers a control.
    static constexpr int topBandRows = 25;
    static constexpr int bottomBandRows = 24;
    static BarEdge menuBarEdgeAt(int y, int height, bool requireAltKey, bool altHeld);
    // The rule applied to a window's setting for the pointer where it is now;
    // a bar on screen stays while the pointer is on it.
    static void followPointer(QWidget* whose, QPoint global, bool altHeld);
    // The window whose handlers the entries reach: the front-most visible
    // window, passing over floating panels that handle nothing; none while
    // a window that handles nothing (an alert) is in front.
    static MenuHandler* menuWindow();

protected:
    // Runs the enabling rule before a shortcut is looked up, and lets Alt
    // show or hide the bar.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuBar1();
    void build();
    QAction* addAction(QMenu* parent, const MenuEntry& entry, int index);
    bool reachable(const QString& name) const;
    void connectAction(QAction* action);
    bool menuOpen() const;
    // The window whose bar shows along an edge: the front-most visible
    // non-floating window that reaches it.
    static QWidget* hostFor(BarEdge edge);
    void place(QMenuBar* bar, BarEdge edge) const;
    // A click on a bar that opens a menu makes the window manager give the
    // keyboard to the window that holds the bar; when the menu closes, the
    // window that had the keyboard before the click (a floating panel over
    // the map) gets it back, unless the choice brought up another window.
    // Who had it is the window list's account.
    void notePressOn(QMenuBar* bar, QPoint at);
    void giveBackTheKeyboard();

    QList<QMenu*> topMenus;                 // in the bar's order
    QList<QPointer<QMenuBar>> bars;         // one in each window that showed it
    QHash<QString, QMenu*> menus;
    QHash<QString, QList<QAction*>> actions; // name -> elements by index
    QHash<QString, AppHandler> appHandlers;
    std::function<void()> appEnabler;
    QList<QPointer<QWidget>> shortcutHolders;
    bool altHeld = false;
    quint64 altTime = 0; // of the Alt key event last heard
    QPointer<QWidget> keyboardToGiveBack;
    bool activatedSinceInput = false; // no press or key since the keyboard last moved
};
