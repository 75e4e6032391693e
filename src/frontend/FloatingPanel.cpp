/*
 * Builds the panels that float over the map window without blocking it. The constructor sets the
 * panel up as a fixed-size tool window and falls back to dragging by the border band of that size
 * when no band is given. Its close box in the top-left corner is also the escape button. Keys the
 * panel does not use go on to the map, and the menu bar follows the map window.
 */
#include "frontend/FloatingPanel.h"

#include "app/MenuBar1.h"
#include "mapwindow/mapWindow.h"
#include "widgets/WindowCloseBox.h"

namespace {
// Captures the size by value, so the band stays that of the size the panel was built with;
// setFixedSize keeps the panel at it.
std::function<bool(QPoint)> borderBandOf(QSize size) {
    return [size](QPoint at) { return FrontEndKit::inBorderBand(at, size.width(), size.height()); };
}
} // namespace

FloatingPanel::FloatingPanel(QWidget* owner, const QString& name, QSize size, std::function<bool(QPoint)> inBand)
    : PanelWindow(owner, Qt::Tool, inBand ? std::move(inBand) : borderBandOf(size)) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(size);
    MenuBar1::setMenuBarVisible(this, false);

    // A 16-pixel box at the origin; the panel gets no focus from it, so keys keep reaching the
    // panel.
    dismissBox = new WindowCloseBox(this);
    dismissBox->setObjectName(QStringLiteral("dismissBox"));
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    dismissBox->open();
    connect(dismissBox, &CustomButton::action, this, &FloatingPanel::dismissBox_Action);
    escapeButton = dismissBox;
}

void FloatingPanel::dismissBox_Action() { closeBy(dismissBox); }

// Without a map window the key is dropped.
void FloatingPanel::otherKey(char16_t code) {
    // The arrows scroll the map behind; the map's handler ignores the rest.
    if (mapWindow* map = mapWindow::existing()) map->handleKeyDown(code);
}

QWidget* FloatingPanel::menuBarOwner() const { return mapWindow::existing(); }

// The base handling runs first; then the panel is raised to active and takes the keyboard.
void FloatingPanel::showEvent(QShowEvent* event) {
    PanelWindow::showEvent(event);
    activateWindow();
    setFocus();
}
