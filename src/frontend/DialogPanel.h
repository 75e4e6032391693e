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

    // Shows the dialog modally until something hides it; when the tests set
    // a hook, shows it and runs the hook in place of the nested event loop.
    template <class Panel>
    static void runModal(Panel& panel, const std::function<void(Panel&)>& hook) {
        if (hook) {
            panel.show();
            hook(panel);
        } else {
            panel.exec();
        }
    }

    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};
