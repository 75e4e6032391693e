#pragma once
// The application object. It holds the preferences (read by every window
// directly), runs start-up, answers the desktop's requests (activation,
// opening a saved game), and handles the menu entries that belong to no
// window: Connect To Server, Send Message To, Quit and About.
//
// Its notify() is the program's handler of last resort: no exception may
// unwind through Qt's event dispatch, so anything that escapes a handler ends
// here and is shown in a plain message box.
#include "app/AppPreferences.h"

#include <QApplication>

class App : public QApplication, public AppPreferences {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The one application object.
    static App* instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // An internal fault: logged, then the plain box. Controls report what
    // their owners' handlers throw here too (WidgetKit::runHandler).
    static void reportFault(const char* what);
    // The plain box shown for an internal fault.
    static void showDebuggingAlert();
    static const QString debuggingAlertText;
    // Replaces the message box, for tests that provoke a fault.
    static inline void (*debuggingAlertHook)() = nullptr;

    // True only while eventActivate re-shows the windows; the backdrop keeps
    // still meanwhile.
    bool reactivating = false;

    // Reads the preferences file, or takes the defaults; sets the map scale
    // in force from the default map scale.
    void readPrefs();
    // Writes the preferences file as a whole new file; false when it could not
    // be written (the player has been told).
    bool writePrefs();

    // Start-up, before the first window: fonts, the game-wide data and
    // pictures, the menus, the preferences, the backdrop. False when start-up
    // ended (missing pictures: the player has been told and the program quits).
    bool eventOpen();
    // An ordinary launch: the splash, then the start window.
    void eventNewDocument();
    // A saved game handed over by the desktop, at launch or later.
    void eventOpenDocument(const QString& file);
    void eventActivate();
    void eventDeactivate();
    void eventEnableMenuItems();

    bool _ConnectToServer_Action();
    bool _MessageMenuItem_Action(int index);
    // True stops the quit; false lets the application quit at once.
    bool _FileQuit_Action();
    bool _AboutItem_Action();

    // The menu handlers of the application, under their entries' names.
    void registerMenuHandlers();

    // The game in progress: its status (GS), or -1 when there is none.
    static int gameStatus();

    // The running program's address for a second launch: one per user and
    // display.
    static QString documentServerName();

private:
    void applicationStateChanged(Qt::ApplicationState state);
    Qt::ApplicationState lastState = Qt::ApplicationInactive;
};
