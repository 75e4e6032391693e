#pragma once
// A panel that holds the player until it is answered: a modal frameless
// dialog of a fixed size, deleted when closed, that takes the keyboard.
// Escape never rejects it behind its back (it presses the escape button, if
// the panel has one), and a close from outside, the application quitting,
// is never refused.
#include "frontend/PanelWindow.h"

class DialogPanel : public PanelWindow<QDialog> {
protected:
    DialogPanel(QWidget* owner, const QString& name, QSize size, std::function<bool(QPoint)> inBand);

    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};
