#include "app/MenuBar1.h"

#include "app/App.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

using K = MenuEntry;

const char* const menuBarVisibleProperty = "brimholtMenuBarVisible";
const char* const indexProperty = "brimholtMenuIndex";

// The standard editing commands carried out by the focused text control, and
// the slot of QLineEdit and the text edits that does each.
const QHash<QString, const char*>& editCommands() {
    static const QHash<QString, const char*> commands = {
        {QStringLiteral("EditUndo"), "undo()"},   {QStringLiteral("EditCut"), "cut()"},
        {QStringLiteral("EditCopy"), "copy()"},   {QStringLiteral("EditPaste"), "paste()"},
        {QStringLiteral("EditClear"), "cut()"},   {QStringLiteral("EditSelectAll"), "selectAll()"},
    };
    return commands;
}

bool focusCanDo(const QString& name) {
    QWidget* focus = QApplication::focusWidget();
    const auto command = editCommands().find(name);
    return focus && command != editCommands().end() &&
           focus->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(*command)) >= 0;
}

void doEditCommand(const QString& name) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focusCanDo(name)) return;
    if (name == QLatin1String("EditClear")) {
        // Delete removes the selection without touching the clipboard.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &press);
        return;
    }
    const QByteArray slot = QByteArray(editCommands().value(name));
    QMetaObject::invokeMethod(focus, slot.left(slot.indexOf('(')).constData());
}

MenuBar1* theBar = nullptr;

} // namespace

const QList<MenuEntry>& menuTable() {
    static const QList<MenuEntry> table = {
        {"", "FileMenu", "&File", "", true, K::menu},
        {"", "EditMenu", "&Edit", "", true, K::menu},
        {"", "Game_Menu", "Game", "", true, K::menu},
        {"", "ActionMenu", "Unit Action", "", true, K::menu},
        {"", "NetworkMenu", "Network", "", true, K::menu},
        {"", "HelpMenu", "&Help", "", true, K::menu},

        // Linux has no application menu: Preferences and Quit stay where they
        // are built, last in Edit and last in File, and About goes in Help.
        {"HelpMenu", "AboutItem", "About Brimholt", "", true, K::item},
        {"FileMenu", "FileNewGame", "New Game", "Cmd+N", false, K::item},
        {"FileMenu", "UntitledSeparator", "-", "", true, K::separator},
        {"FileMenu", "FileRevert", "Revert Game", "", false, K::item},
        {"FileMenu", "FileLoadGame", "Load Saved Game\u2026", "Cmd+O", false, K::item},
        {"FileMenu", "FileRestoreAutoSave", "Restore From AutoSave\u2026", "", false, K::item},
        {"FileMenu", "UntitledSeparator0", "-", "", true, K::separator},
        {"FileMenu", "FileSaveGame", "Save Game\u2026", "Cmd+S", false, K::item},
        {"FileMenu", "UntitledSeparator1", "-", "", true, K::separator},
        {"FileMenu", "FileExit", "Exit To Main Menu", "Cmd+E", false, K::item},
        {"FileMenu", "FileQuit", "&Quit", "Cmd+Q", true, K::item},

        {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", true, K::item},
        {"EditMenu", "EditSeparator1", "-", "", true, K::separator},
        {"EditMenu", "EditCut", "Cu&t", "Cmd+X", true, K::item},
        {"EditMenu", "EditCopy", "&Copy", "Cmd+C", true, K::item},
        {"EditMenu", "EditPaste", "&Paste", "Cmd+V", true, K::item},
        {"EditMenu", "EditClear", "&Delete", "", true, K::item},
        {"EditMenu", "EditSeparator2", "-", "", true, K::separator},
        {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A", true, K::item},
        {"EditMenu", "Preferences", "Preferences\u2026", "Cmd+,", false, K::item},

        {"Game_Menu", "UndoGameAction", "Undo Last Action", "Cmd+Shift+Z", false, K::item},
        {"Game_Menu", "UntitledSeparator2", "-", "", true, K::separator},
        {"Game_Menu", "SkipToBattle", "Skip To Battle\u2026", "", false, K::item},
        {"Game_Menu", "NextPlane", "Select Next Airborne Plane", "Cmd+right", false, K::item},
        {"Game_Menu", "UntitledSeparator3", "-", "", true, K::separator},
        {"Game_Menu", "ViewWeaponsAdvances", "View Weapons Advances", "", true, K::item},
        {"Game_Menu", "ReviewRules", "Review Rules Settings", "", true, K::item},

        {"ActionMenu", "SplitSelection", "Select More/Fewer", "", false, K::submenu},
        {"SplitSelection", "SplitOption", "Select 1", "Cmd+1", true, K::itemArray},
        {"ActionMenu", "StrategicBomb", "Perform Strategic Bombing Raid", "Cmd+B", false, K::item},
        {"ActionMenu", "UnloadTransport", "Unload Transport", "Cmd+U", false, K::item},
        {"ActionMenu", "UnloadOneOrBoth", "Unload Transport", "", false, K::submenu},
        {"UnloadOneOrBoth", "UnloadOne", "Unload One Unit", "Cmd+Option+1", true, K::item},
        {"UnloadOneOrBoth", "UnloadBoth", "Unload Both Units", "Cmd+Option+2", true, K::item},
        {"ActionMenu", "BombardOrNot", "Exclude From Amphibious Assault", "", false, K::item},
        {"ActionMenu", "DeclareIntendedMove", "Declare Intended Move", "Cmd+I", false, K::item},
        {"ActionMenu", "RocketAttack", "Launch Rocket Attack", "Cmd+R", false, K::item},

        {"NetworkMenu", "SendMessageTo", "Send Message To", "", false, K::submenu},
        {"SendMessageTo", "MessageMenuItem", "some user", "", true, K::itemArray},
        {"NetworkMenu", "UntitledSeparator4", "-", "", true, K::separator},
        {"NetworkMenu", "ConnectToServer", "Connect To Server", "", false, K::item},
    };
    return table;
}

QString qtShortcut(const QString& shortcut) {
    QStringList keys = shortcut.split('+');
    for (QString& key : keys) {
        if (key == QLatin1String("Cmd")) key = QStringLiteral("Ctrl");
        else if (key == QLatin1String("Option")) key = QStringLiteral("Alt");
        else if (key == QLatin1String("right")) key = QStringLiteral("Right");
    }
    return keys.join('+');
}

MenuBar1& MenuBar1::instance() {
    if (!theBar) {
        // Kept only once built, so a failed build is tried again next time.
        auto* bar = new MenuBar1;
        theBar = bar;
    }
    return *theBar;
}

void MenuBar1::rebuildForTests() {
    delete theBar;
    theBar = nullptr;
    instance();
}

MenuBar1::MenuBar1() {
    build();
    qApp->installEventFilter(this);
    connect(&WindowList::instance(), &WindowList::keyboardMoved, this, [this] { activatedSinceInput = true; });
}

// The bars in the windows go with their windows; the menus are the bar's own.
MenuBar1::~MenuBar1() {
    for (const QPointer<QMenuBar>& bar : std::as_const(bars)) delete bar.data();
    qDeleteAll(topMenus);
}

void MenuBar1::build() {
    for (const MenuEntry& entry : menuTable()) {
        const QString name = QString::fromLatin1(entry.name);
        if (entry.kind == K::menu) {
            auto* m = new QMenu(QString::fromUtf8(entry.caption));
            m->setObjectName(name);
            m->menuAction()->setObjectName(name);
            topMenus.append(m);
            menus.insert(name, m);
            connect(m, &QMenu::aboutToShow, this, &MenuBar1::updateEnabling);
            connect(m, &QMenu::aboutToHide, this, [this] {
                // The bar waits for its menu to close before it follows the pointer again.
                QTimer::singleShot(0, this, [this] {
                    refreshBar();
                    giveBackTheKeyboard();
                });
            });
            continue;
        }
        QMenu* parent = menus.value(QString::fromLatin1(entry.parent));
        if (entry.kind == K::submenu) {
            QMenu* sub = parent->addMenu(QString::fromUtf8(entry.caption));
            sub->setObjectName(name);
            sub->menuAction()->setObjectName(name);
            sub->menuAction()->setProperty("brimholtAutoEnabled", entry.autoEnabled);
            menus.insert(name, sub);
            actions[name] = {sub->menuAction()};
            continue;
        }
        addAction(parent, entry, 0);
    }
    const auto roles = {std::pair{"AboutItem", QAction::AboutRole}, {"Preferences", QAction::PreferencesRole},
                        {"FileQuit", QAction::QuitRole}};
    for (auto [name, role] : roles) item(QString::fromLatin1(name))->setMenuRole(role);
}

QMenuBar* MenuBar1::barIn(QWidget* window) {
    for (const QPointer<QMenuBar>& bar : std::as_const(bars))
        if (bar && bar->parentWidget() == window) return bar;
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    bar->setNativeMenuBar(false);
    // The application's colours, not the window's: the backdrop's black
    // background would be the bar's too.
    QPalette colours = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        colours.setColor(role, colours.color(role)); // set, so not inherited
    bar->setPalette(colours);
    bar->setAutoFillBackground(true);
    bar->hide();
    for (QMenu* m : std::as_const(topMenus)) bar->addMenu(m);
    bars.append(bar);
    return bar;
}

QWidget* MenuBar1::shownIn() const {
    for (const QPointer<QMenuBar>& bar : std::as_const(bars))
        if (bar && bar->isVisible()) return bar->parentWidget();
    return nullptr;
}

QAction* MenuBar1::addAction(QMenu* parent, const MenuEntry& entry, int index) {
    const QString name = QString::fromLatin1(entry.name);
    QAction* action = entry.kind == K::separator ? parent->addSeparator()
                                                 : parent->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(name);
    action->setProperty("brimholtAutoEnabled", entry.autoEnabled);
    action->setProperty(indexProperty, index);
    if (*entry.shortcut) {
        action->setShortcut(QKeySequence(qtShortcut(QString::fromLatin1(entry.shortcut))));
        // The bar is in one window at a time: its shortcuts serve every window.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    actions[name].append(action);
    if (entry.kind != K::separator) connectAction(action);
    if (!action->shortcut().isEmpty())
        for (QWidget* holder : std::as_const(shortcutHolders))
            if (holder) holder->addAction(action);
    return action;
}

void MenuBar1::connectAction(QAction* action) {
    connect(action, &QAction::triggered, this, [this, action] {
        dispatch(action->objectName(), action->property(indexProperty).toInt());
    });
}

QAction* MenuBar1::item(const QString& name, int index) const {
    const auto found = actions.find(name);
    if (found == actions.end() || index < 0 || index >= found->size()) return nullptr;
    return found->at(index);
}

QMenu* MenuBar1::menu(const QString& name) const { return menus.value(name); }

int MenuBar1::arrayCount(const QString& name) const { return actions.value(name).size(); }

QAction* MenuBar1::addArrayElement(const QString& name) {
    for (const MenuEntry& entry : menuTable())
        if (entry.kind == K::itemArray && name == QLatin1String(entry.name))
            return addAction(menus.value(QString::fromLatin1(entry.parent)), entry, arrayCount(name));
    return nullptr;
}

void MenuBar1::attachShortcutsTo(QWidget* window) {
    for (const QList<QAction*>& elements : std::as_const(actions))
        for (QAction* action : elements)
            if (!action->shortcut().isEmpty()) window->addAction(action);
    shortcutHolders.append(window);
}

void MenuBar1::registerAppHandler(const QString& name, AppHandler handler) { appHandlers.insert(name, std::move(handler)); }

MenuHandler* MenuBar1::menuWindow() {
    // Floating panels carry the bar but handle no entry of their own: the
    // entries belong to the first window behind them that is not floating.
    // The backdrop comes to the front when its own bar is clicked; the
    // entries still belong to the window that was in front of it.
    const WindowList& list = WindowList::instance();
    for (int i = 0; i < list.count(); ++i) {
        QWidget* window = list.at(i);
        if (!window || !window->isVisible()) continue;
        if (blackBackground::exists() && window == blackBackground::instance()) continue;
        if (auto* handler = dynamic_cast<MenuHandler*>(window)) return handler;
        if (WindowList::kind(window) != WindowKind::floating) return nullptr;
    }
    return nullptr;
}

bool MenuBar1::reachable(const QString& name) const {
    if (appHandlers.contains(name)) return true;
    if (editCommands().contains(name)) return focusCanDo(name);
    MenuHandler* window = menuWindow();
    return window && window->handlesMenuItem(name);
}

void MenuBar1::updateEnabling() {
    for (auto it = actions.begin(); it != actions.end(); ++it)
        for (QAction* action : *it) {
            const bool autoEnabled = action->property("brimholtAutoEnabled").toBool();
            action->setEnabled(autoEnabled && !action->isSeparator() && reachable(it.key()));
        }
    if (appEnabler) appEnabler();
    if (MenuHandler* window = menuWindow()) window->enableMenuItems();
}

void MenuBar1::dispatch(const QString& name, int index) {
    // A shortcut at the wrong moment does nothing: the rule is asked again.
    updateEnabling();
    QAction* action = item(name, index);
    if (!action || !action->isEnabled()) return;
    if (MenuHandler* window = menuWindow())
        if (window->handlesMenuItem(name) && window->menuAction(name, index)) return;
    const auto handler = appHandlers.find(name);
    if (handler != appHandlers.end() && (*handler)(index)) return;
    // The entries' own defaults.
    if (name == QLatin1String("FileQuit")) QCoreApplication::quit();
    else if (editCommands().contains(name)) doEditCommand(name);
}

bool MenuBar1::quitInsteadOfDesktopClose(QCloseEvent* event) {
    // The desktop's closes arrive spontaneous; close() of the program's own
    // code does not.
    if (!event->spontaneous()) return false;
    event->ignore();
    // Not inside the close: the save question runs an event loop of its own.
    QTimer::singleShot(0, &instance(), [] { instance().dispatch(QStringLiteral("FileQuit"), 0); });
    return true;
}

void MenuBar1::setMenuBarVisible(QWidget* window, bool visible) {
    setMenuBarEdge(window, visible ? BarEdge::top : BarEdge::none);
}

void MenuBar1::setMenuBarEdge(QWidget* window, BarEdge edge) {
    if (!window) return;
    window->setProperty(menuBarVisibleProperty, static_cast<int>(edge));
    if (theBar) theBar->refreshBar();
}

BarEdge MenuBar1::menuBarEdge(const QWidget* window) {
    return window ? static_cast<BarEdge>(window->property(menuBarVisibleProperty).toInt()) : BarEdge::none;
}

bool MenuBar1::menuBarVisible(const QWidget* window) { return menuBarEdge(window) != BarEdge::none; }

bool MenuBar1::menuOpen() const {
    // A bar left highlighted by the keyboard once its menu closed is not held.
    for (const QMenu* m : topMenus)
        if (m->isVisible()) return true;
    return false;
}

QWidget* MenuBar1::hostFor(BarEdge edge) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return nullptr;
    const QRect area = screen->geometry();
    const int row = edge == BarEdge::top ? area.top() : area.bottom();
    const WindowList& list = WindowList::instance();
    for (int i = 0; i < list.count(); ++i) {
        QWidget* window = list.at(i);
        if (!window || !window->isVisible() || WindowList::kind(window) == WindowKind::floating) continue;
        const QRect frame = window->geometry();
        if (frame.top() <= row && frame.bottom() >= row && frame.left() < area.right() && frame.right() > area.left())
            return window;
    }
    return nullptr;
}

void MenuBar1::place(QMenuBar* bar, BarEdge edge) const {
    // Along the screen's edge, over the part of the screen the window covers.
    QWidget* window = bar->parentWidget();
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->geometry();
    // Along the bottom no taller than its band, over which no control stands.
    const int height = edge == BarEdge::bottom ? std::min(bar->sizeHint().height(), bottomBandRows)
                                               : bar->sizeHint().height();
    const int left = std::max(area.left(), frame.left());
    const int right = std::min(area.right(), frame.right());
    const int top = edge == BarEdge::top ? std::max(area.top(), frame.top())
                                         : std::min(area.bottom(), frame.bottom()) + 1 - height;
    bar->setGeometry(QRect(left - frame.left(), top - frame.top(), right + 1 - left, height));
}

void MenuBar1::refreshBar() {
    // A menu that is open keeps its bar until it closes.
    if (menuOpen()) return;
    const WindowList& list = WindowList::instance();
    BarEdge edge = BarEdge::none;
    for (int i = 0; i < list.count(); ++i) {
        QWidget* window = list.at(i);
        if (!window || !window->isVisible() || WindowList::kind(window) == WindowKind::floating) continue;
        edge = menuBarEdge(window);
        break;
    }
    QWidget* host = edge == BarEdge::none ? nullptr : hostFor(edge);
    QMenuBar* shown = host ? barIn(host) : nullptr;
    for (const QPointer<QMenuBar>& bar : std::as_const(bars))
        if (bar && bar != shown) bar->hide();
    if (!shown) return;
    place(shown, edge);
    shown->raise();
    shown->show();
}

BarEdge MenuBar1::menuBarEdgeAt(int y, int height, bool requireAltKey, bool altHeld) {
    if (y < topBandRows) return BarEdge::top;
    if (y >= height - bottomBandRows && (!requireAltKey || altHeld)) return BarEdge::bottom;
    return BarEdge::none;
}

void MenuBar1::followPointer(QWidget* whose, QPoint global, bool altHeld) {
    if (!whose) return;
    // The pointer on the bar keeps it, Alt let go or not.
    if (theBar)
        if (QWidget* host = theBar->shownIn())
            if (QMenuBar* bar = theBar->barIn(host); bar->rect().contains(bar->mapFromGlobal(global))) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    const App* app = App::instance();
    setMenuBarEdge(whose, menuBarEdgeAt(global.y() - area.top(), area.height(),
                                        app && app->requireOptionKeyForDock, altHeld));
}

void MenuBar1::notePressOn(QMenuBar* bar, QPoint at) {
    // A press on another title while a menu is open changes nothing.
    if (menuOpen()) return;
    // The press that reaches a bar right after its window got the keyboard
    // is the click that gave it. One that opens no menu chose that window,
    // as a click anywhere else in it would.
    const QAction* title = bar->actionAt(at);
    const bool opensAMenu = title && title->menu() && title->isEnabled();
    WindowList& list = WindowList::instance();
    const bool tookTheKeyboard = opensAMenu && activatedSinceInput && list.keyboardHolder() == bar->window();
    keyboardToGiveBack = tookTheKeyboard ? list.keyboardHolderBefore() : nullptr;
    // A window the choice brings up gives the keyboard back to the panel,
    // not to the window that held the bar.
    if (tookTheKeyboard) list.forgetActivationOf(bar->window());
}

void MenuBar1::giveBackTheKeyboard() {
    if (menuOpen()) return;
    QWidget* owner = keyboardToGiveBack;
    keyboardToGiveBack = nullptr;
    if (!owner || !owner->isVisible() || owner == QApplication::activeWindow()) return;
    if (WindowList::instance().frontMost() != owner) return;
    owner->activateWindow();
}

bool MenuBar1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (auto* bar = qobject_cast<QMenuBar*>(watched); bar && bars.contains(bar))
            notePressOn(bar, static_cast<const QMouseEvent*>(event)->position().toPoint());
        if (watched->isWidgetType()) activatedSinceInput = false;
        break;
    case QEvent::ShortcutOverride: {
        // Qt looks the shortcut up right after this, among enabled actions only.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) updateEnabling();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (event->type() == QEvent::KeyPress) activatedSinceInput = false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A key event reaches the filter once for every widget it passes on
        // to; the first is enough. A new press counts even when Alt seems
        // held already: the window switcher (Alt+Tab) takes the release.
        const bool held = event->type() == QEvent::KeyPress;
        if (key->key() != Qt::Key_Alt || (held == altHeld && key->timestamp() == altTime)) break;
        altHeld = held;
        altTime = key->timestamp();
        const WindowList& list = WindowList::instance();
        for (int i = 0; i < list.count(); ++i) {
            QWidget* window = list.at(i);
            if (!window || !window->isVisible() || WindowList::kind(window) == WindowKind::floating) continue;
            followPointer(window, QCursor::pos(), held);
            break;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
