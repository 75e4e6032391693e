#pragma once
// What the start, set-up, rules and game-menu windows share: their faces,
// their controls as laid out in pixels, the menu bar's edge rule, and the
// dragging of a borderless window by a band of its face.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>
#include <functional>

class CustomButton;
class QLabel;
class QMouseEvent;
class QPainter;
class QWidget;
class StandardCheckbox;
class StandardLabel;
class SunkenCanvas;

namespace FrontEndKit {

// The grey card with a black edge on a dark brown ground (start and set-up windows).
void paintCard(QPainter& g, int width, int height);
// The grey face with faded edges (game menu, rules review), as a picture.
QImage fadedFace(int width, int height);
// The dialog face: sand, a dark title strip 18 pixels high with the title in
// bold black, a black frame and a line under the strip.
void paintDialogFace(QPainter& g, int width, int height, const QString& title);
inline constexpr int titleStripHeight = 18;

// A black label in the label font at a pixel size; opened, so its font is set.
StandardLabel* label(QWidget* parent, const QString& text, QRect at, int pixelSize, Qt::Alignment align,
                     bool severalLines);
// Makes the label's font smaller until its text fits its box.
void fitToBox(QLabel* label);
CustomButton* button(QWidget* parent, const QString& caption, QRect at);
StandardCheckbox* checkbox(QWidget* parent, const QString& caption, QRect at);
SunkenCanvas* panel(QWidget* parent, QRect at, int arc);
// A canvas that shows the logo.
QWidget* logoCanvas(QWidget* parent, QRect at);
// Places a window's point given in the window's coordinates at that point
// of a panel inside it.
QRect within(const QWidget* panel, QRect windowRect);

// Sets the window's menu-bar-visible setting for the pointer of the event:
// near the top of the screen, or the bottom as the dock key allows.
void menuBarFollowsPointer(QWidget* whose, const QMouseEvent* event);

// The window's top when it is centred vertically on the main screen: half the
// difference, truncated toward zero (negative on a screen lower than it).
int centredTop(int screenHeight, int windowHeight);
// Where a window opens on a screen: in the middle, by the same halving. A
// window taller than the screen stands with its top edge on the screen's,
// and one wider with its left edge on the screen's, so its heading and its
// close box in the top-left corner are on the screen; dragging shows the
// rest.
QPoint placedOnScreen(QSize size, QRect screen);
// Moves the window there on the main screen.
void centreOnScreen(QWidget* window);

// Where a dragged window may stand on a screen: its top edge stays on the
// screen, so the band that moves it stays in reach (a window taller than the
// screen goes up until its bottom edge reaches the screen's), and at least
// keepOnScreen pixels of its width and height stay on the screen.
inline constexpr int keepOnScreen = 40;
QPoint keptOnScreen(QPoint wanted, QSize size, QRect screen);

// Dragging a borderless window by a band of its face. The owner passes its
// mouse events on; a press inside the band starts a drag, and the grabbed
// point stays under the pointer as far as the screen allows. Where the window
// system refuses to let a program move its windows (Wayland), the press hands
// the move to the window system instead.
class PanelDrag {
public:
    PanelDrag(QWidget* window, std::function<bool(QPoint)> inBand);
    // True when the press starts a drag.
    bool press(const QMouseEvent* event);
    // True when the event moved the window.
    bool drag(const QMouseEvent* event);
    void release() { xOffset = yOffset = -1; }

    int xOffset = -1;
    int yOffset = -1;

private:
    QWidget* window;
    std::function<bool(QPoint)> inBand;
};

// The bands: the 15-pixel border of a faded face, the title strip of a dialog.
bool inBorderBand(QPoint at, int width, int height);
inline bool inTitleStrip(QPoint at) { return at.y() <= titleStripHeight; }

} // namespace FrontEndKit
