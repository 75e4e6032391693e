#pragma once
// The program's own front-to-back list of its windows.
//
// The game asks "which window is in front" and walks its windows in stacking
// order; Qt keeps no such list. Every top-level window of the program enters
// the list when it is first shown and leaves it when it is destroyed; hidden
// windows stay in it. Showing or activating a window moves it to the front of
// its level: movable-modal windows above floating ones, floating windows above
// all others, as the desktop stacks them. A window that closes with the
// keyboard hands it back to the window that had it before, when that one is
// in front (a floating panel over the map); otherwise a modal dialog hands it
// to the front-most window left that is not floating.
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// How a window stands among the others.
enum class WindowKind { document, movableModal, floating, plainBox };

class WindowList : public QObject {
    Q_OBJECT
public:
    // The one list, created on first use and fed by an application event filter.
    static WindowList& instance();

    int count() const { return windows.size(); }
    // Index 0 is the front-most window.
    QWidget* at(int index) const;
    // The front-most visible window.
    QWidget* frontMost() const;
    int indexOf(const QWidget* window) const;

    // Make visible and bring to the front of its level.
    void show(QWidget* window);
    // Puts a window at the front of its level without showing it; the desktop
    // raises it.
    void bringToFront(QWidget* window);

    // The program's one account of the keyboard, kept from the activations:
    // the window that has it, and the one that had it before.
    QWidget* keyboardHolder() const { return keyboardNow; }
    QWidget* keyboardHolderBefore() const { return keyboardBefore; }
    // The window's latest activation was not the player's choice (the window
    // manager's answer to a click on its menu bar): the window that had the
    // keyboard before it is the one that gets it back.
    void forgetActivationOf(const QWidget* window);

    static WindowKind kind(const QWidget* window);
    // Marks a window's kind where its Qt flags do not tell it.
    static void setKind(QWidget* window, WindowKind kind);

    // Forgets every window; tests start from an empty list.
    void clear();

Q_SIGNALS:
    // Another window got the keyboard.
    void keyboardMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowList();
    static int level(const QWidget* window);
    // Activates the front-most visible window other than a floating one.
    void passFocusOn(const QWidget* closing);
    bool tracked(const QWidget* window) const;
    void noteActivation();
    // The keyboard goes back to the window that had it before the closing
    // one took it, if that window is in front; false when it is not.
    bool giveBackTheKeyboard(const QWidget* closing);

    QList<QPointer<QWidget>> windows;
    QPointer<QWidget> keyboardNow, keyboardBefore;
};
