#pragma once
// A panel floating over the main game window, which keeps working behind it:
// a frameless tool window of a fixed size, deleted when closed, with its
// close box in the top-left corner (the escape button) and dragged by the
// band of its faded border unless it names another band. Shown, it takes the
// keyboard; keys it does not use go on to the map, so the arrows still
// scroll it, and the pointer near the screen's edge shows the main window's
// menu bar.
#include "frontend/PanelWindow.h"

class WindowCloseBox;

class FloatingPanel : public PanelWindow<QWidget> {
public:
    WindowCloseBox* dismissBox = nullptr;

    void dismissBox_Action();

protected:
    // Named for the backdrop and the tests; owned by the owner window, so it
    // stays above it.
    FloatingPanel(QWidget* owner, const QString& name, QSize size,
                  std::function<bool(QPoint)> inBand = nullptr);

    void otherKey(char16_t code) override;
    QWidget* menuBarOwner() const override;
    void showEvent(QShowEvent* event) override;
};
