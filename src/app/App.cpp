#include "app/App.h"

#include "app/MenuBar1.h"
#include "app/ShellHooks.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "app/cheapTrickWindow.h"
#include "app/gameAlert.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameFiles.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "core/Pictures.h"
#include "core/StandardGlobals.h"
#include "frontend/mainMenu.h"
#include "screens/aboutBox.h"
#include "widgets/FontChanger.h"
#include "widgets/WidgetKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <cstdio>

const QString App::debuggingAlertText = QStringLiteral(
    "Debugging alert!  A thing has happened that shouldn't have!  Fix this problem (which I designate as 23B)!");

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    WidgetKit::faultReport = &App::reportFault;
    setApplicationName(QStringLiteral("Brimholt"));
    setApplicationVersion(QStringLiteral("1.7"));
    connect(this, &QGuiApplication::applicationStateChanged, this, &App::applicationStateChanged);
}

App::~App() { WidgetKit::faultReport = nullptr; }

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportFault(error.what());
    } catch (...) {
        reportFault("unknown exception");
    }
    return false;
}

void App::reportFault(const char* what) {
    std::fprintf(stderr, "brimholt: %s\n", what);
    showDebuggingAlert();
}

void App::showDebuggingAlert() {
    if (debuggingAlertHook) return debuggingAlertHook();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Brimholt"), debuggingAlertText, QMessageBox::Ok);
    box.exec();
}

// ---- Preferences

void App::readPrefs() {
    QFile file(prefsFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        // A damaged file gives the defaults, value by value or all at once.
        static_cast<AppPreferences&>(*this) = decodePrefs(file.read(1024));
    } else {
        const AppPreferences defaults;
        autoStackPref = defaults.autoStackPref;
        defaultMapSize = defaults.defaultMapSize;
        animationRate = defaults.animationRate;
        scrollRate = defaults.scrollRate;
    }
    BrimholtGlobals::mapSize = static_cast<int>(defaultMapSize);
}

bool App::writePrefs() {
    QDir().mkpath(prefsFolder());
    // A new file replaces the old one only when it is whole.
    const QString why = GameFiles::writeWhole(prefsFilePath(), encodePrefs());
    if (why.isEmpty()) return true;
    BrimholtGlobals::ui().gameAlertNotify(QStringLiteral("Your preferences could not be saved."), why, -1);
    return false;
}

int App::gameStatus() { return BrimholtGlobals::game ? BrimholtGlobals::game->status : -1; }

// ---- Start-up

QString App::documentServerName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QStringLiteral("player");
    // One running program per user and desktop: a launch on another display
    // is another session and starts its own.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    QString name = QStringLiteral("brimholt-documents-") + user;
    if (!display.isEmpty()) name += QLatin1Char('-') + display;
    // A socket name is a file name: nothing but letters, digits and dashes.
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return name;
}

bool App::eventOpen() {
    StandardGlobals::initializeStandardGlobals();
    AppFonts::contentFont = QStringLiteral("Times");
    AppFonts::labelFont = QStringLiteral("System");
    // The preferences first: the map artwork of their scale is the one the
    // installation's check keeps, decoded behind the first windows.
    readPrefs();
    // A damaged installation ends start-up here, told with the alert, rather
    // than in a game.
    if (!BrimholtGlobals::initializeAppGlobals(BrimholtGlobals::PictureTables::inBackground)) return false;
    MenuBar1& bar = MenuBar1::instance();
    bar.menu(QStringLiteral("Game_Menu"))->menuAction()->setVisible(false);
    bar.menu(QStringLiteral("ActionMenu"))->menuAction()->setVisible(false);
    WindowList::instance().show(blackBackground::instance());
    return true;
}

void App::eventNewDocument() {
    aboutBox::splash();
    // The picture tables were read behind the first windows; a game needs
    // them whole.
    if (!BrimholtGlobals::finishPictureTables()) return;
    WindowList::instance().show(mainMenu::instance());
}

void App::eventOpenDocument(const QString& file) {
    if (WindowList::instance().count() > 1) {
        gameAlert::notify(
            QStringLiteral("You cannot open saved game files from the file manager while Brimholt is already running."),
            QStringLiteral("To restore a saved game position, select an appropriate command from the File menu or "
                           "click an appropriate button on the start window."),
            -1);
        return;
    }
    aboutBox::splash();
    if (!BrimholtGlobals::finishPictureTables()) return;
    QByteArray data;
    QString why = GameFiles::readWhole(file, data);
    if (why.isEmpty()) {
        try {
            auto opened = std::make_shared<GameInstance>(false);
            NiceMemoryBlock block(data);
            LoadedGame loaded = opened->read(block);
            BrimholtGlobals::game = opened;
            opened->myFile = file;
            opened->takeOver(std::move(loaded), false);
            return;
        } catch (const ReadError& error) {
            why = QString::fromStdString(error.what());
        }
    }
    // Never a black screen: the player is told, then starts from the menu.
    gameAlert::notify(QStringLiteral("This saved game could not be read."),
                      QStringLiteral("\u201C") + QFileInfo(file).fileName() + QStringLiteral("\u201D: ") + why, -1);
    WindowList::instance().show(mainMenu::instance());
}

// ---- Activation

void App::applicationStateChanged(Qt::ApplicationState state) {
    const bool wasActive = lastState == Qt::ApplicationActive;
    lastState = state;
    if (state == Qt::ApplicationActive && !wasActive) eventActivate();
    else if (state != Qt::ApplicationActive && wasActive) eventDeactivate();
}

void App::eventDeactivate() {
    // Linux has no dock to bring hidden windows back, so the windows stay
    // where they are while another program is in front.
}

void App::eventActivate() {
    const WindowList& list = WindowList::instance();
    const int status = gameStatus();
    QList<QWidget*> backToFront;
    for (int i = list.count() - 1; i >= 0; --i) {
        QWidget* window = list.at(i);
        if (!window || !window->isVisible()) continue;
        // The lobby stays away while a game has started.
        if (window->objectName() == QLatin1String("networkWindow") && status > 0) continue;
        backToFront.append(window);
    }
    reactivating = true;
    for (QWidget* window : backToFront) WindowList::instance().show(window);
    reactivating = false;
}

// ---- The application's menu entries

void App::eventEnableMenuItems() {
    if (ShellHooks::configureMessageMenu) ShellHooks::configureMessageMenu();
    if (ShellHooks::localUserAwaitingLogin())
        MenuBar1::instance().item(QStringLiteral("ConnectToServer"))->setEnabled(true);
}

bool App::_ConnectToServer_Action() {
    if (ShellHooks::pressConnectButton) ShellHooks::pressConnectButton();
    return false;
}

bool App::_MessageMenuItem_Action(int index) {
    QAction* entry = MenuBar1::instance().item(QStringLiteral("MessageMenuItem"), index);
    // A user who left since the menu was built is simply not found.
    if (entry && ShellHooks::showMessageWindow) ShellHooks::showMessageWindow(entry->data().toString());
    return false;
}

bool App::_FileQuit_Action() {
    const WindowList& list = WindowList::instance();
    QWidget* front = list.frontMost();
    if (front && WindowList::kind(front) == WindowKind::movableModal) return true;
    if (cheapTrickWindow::isOpen()) return true;
    const int status = gameStatus();
    if (status < 0 || status == GS::notStarted) return false;
    // Keeps the game alive while it asks, saves and ends itself.
    const std::shared_ptr<GameInstance> game = BrimholtGlobals::game;
    game->quitGame(true, QString());
    return true;
}

bool App::_AboutItem_Action() {
    WindowList::instance().show(aboutBox::instance());
    return false;
}

void App::registerMenuHandlers() {
    MenuBar1& bar = MenuBar1::instance();
    bar.registerAppHandler(QStringLiteral("ConnectToServer"), [this](int) { return _ConnectToServer_Action(); });
    bar.registerAppHandler(QStringLiteral("MessageMenuItem"), [this](int i) { return _MessageMenuItem_Action(i); });
    bar.registerAppHandler(QStringLiteral("FileQuit"), [this](int) { return _FileQuit_Action(); });
    bar.registerAppHandler(QStringLiteral("AboutItem"), [this](int) { return _AboutItem_Action(); });
    bar.setAppEnabler([this] { eventEnableMenuItems(); });
}
