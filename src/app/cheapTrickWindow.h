#pragma once
// The input blocker: while dice roll, a move runs or a game is drawn, an
// invisible window covers the screen, every key and click the program's other
// windows would get is swallowed, the pointer is the wait cursor and the menu
// bar stays hidden.
//
// Qt cannot make a window clear on every desktop, so the window shows nothing
// by a one-pixel mask off the screen's corner, and the swallowing is done by
// an application event filter. A modal window opened while the blocker is up
// (an alert) still gets its input.
#include <QEvent>
#include <QWidget>

class cheapTrickWindow : public QWidget {
    Q_OBJECT
public:
    // The blocker, opened when it was not: input is swallowed at once, and
    // its window goes up in front and the wait cursor shows after the frame
    // being painted. There is one for the whole run, hidden while closed.
    static cheapTrickWindow* instance();
    // True while the blocker is open.
    static bool isOpen();
    // True while it is open and no other window stands in front of it (its
    // window goes up just after it opens: it is in front until then).
    static bool inFront();
    // Closes the blocker; a close with none open does nothing.
    static void closeBlocker();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    cheapTrickWindow();
    ~cheapTrickWindow() override;
    void eventOpen();
    bool mayPass(QObject* receiver, QEvent::Type type) const;
    void release();
    // Input and the pointer back to the program's other windows.
    void putAway();
    bool waitCursorSet = false;
    bool open = false;
};
