#pragma once
// The black backdrop behind every window of the program, from start-up to
// quit. It keeps the program's windows in front of itself in their order,
// keeps the front floating window and the three battle windows up, and shows
// the menu bar only while the pointer is near the top or bottom edge.
#include <QTimer>
#include <QWidget>

class blackBackground : public QWidget {
    Q_OBJECT
public:
    // The one backdrop, made on first use (not shown).
    static blackBackground* instance();
    static bool exists();

    QTimer keepInBackTimer;       // once, 5 ms after the backdrop is activated
    QTimer windowLayeringManager; // every 200 ms

    void keepInBackTimer_Action();
    void windowLayeringManager_Action();
    void eventMouseMove(int x, int y);
    void eventActivate();

    // The battle windows, by name, for the battle rule.
    static const char* const battleWindowNames[3];
    // Whether a battle is being fought: a game exists and its combat status
    // is not "no battle".
    static bool battleBeingFought();

    // A window manager raises a window's owner with it. A dialog or panel
    // that the backdrop owns, or that has no owner (Qt then gives it the
    // program's whole group, the backdrop included), would lift the backdrop
    // over the windows in front of it: as the desktop sees it, such a window
    // is owned by the front-most window that is not floating, as it shows.
    void takeOwnerInFront(QWidget* window);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    // It stands for the whole run: closed from the desktop, it is Quit.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    blackBackground();
    void eventOpen();
    // Where the display server can fill the window black itself, the
    // backdrop keeps no picture of its own (a screen-sized buffer in the
    // program and in the server): it paints only while its menu bar shows.
    bool letTheDisplayFillIt();
    void paintOnlyWhileABarShows(QWidget* child, bool shown);
    // It is no window of its own to the player: the desktop's window switcher
    // (Alt+Tab) and task bars leave it out. The switcher would raise it over
    // the program's windows without giving it the keyboard (it takes none),
    // so nothing of ours would hear of it to put them back in front.
    void keepOutOfTheWindowCycle();
    void giveBackTheBuffer();
    bool filledByTheDisplay = false;
};
