#pragma once
// What every panel drawn over the game shares, whether it floats over the
// main game window (a plain widget) or holds the player as a dialog: a face
// painted whole, dragging by a band of that face, the keys, and closing by a
// button.
//
// Keys: every key stops at the panel. Escape presses the escape button and
// Return the return button, visibly, when the panel has that button and it
// is shown and enabled; any other key with a code, and Escape or Return when
// their button cannot take them, goes to otherKey, which does nothing unless
// the panel says otherwise.
#include "frontend/FrontEndKit.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class CustomButton;

template <class Base>
class PanelWindow : public Base {
public:
    FrontEndKit::PanelDrag dragging;

protected:
    // A frameless window of this kind (Qt::Tool, Qt::Dialog) over its owner,
    // dragged by the band.
    PanelWindow(QWidget* owner, Qt::WindowFlags kind, std::function<bool(QPoint)> inBand);

    // Painted whole under the controls. A panel that draws its face as it
    // paints leaves it null and overrides paintEvent.
    QImage face;
    CustomButton* escapeButton = nullptr;
    CustomButton* returnButton = nullptr;

    // A key with a code that no button of the panel took.
    virtual void otherKey(char16_t code) { (void)code; }
    // The window whose menu-bar setting follows the pointer while it moves
    // over the panel and nothing is dragged; none leaves the menu bar alone.
    virtual QWidget* menuBarOwner() const { return nullptr; }
    // The button's press is over: it stands idle again and the panel closes.
    void closeBy(CustomButton* pressed);
    // For a dialog: shows it modally until something hides it; when the tests
    // set a hook, shows it and runs the hook in place of the nested event loop.
    template <class Panel>
    static void runModal(Panel& panel, const std::function<void(Panel&)>& hook) {
        if (hook) {
            panel.show();
            hook(panel);
        } else {
            // exec() deletes a panel that is deleted on close the moment it
            // returns, before the caller has read the answer; the caller
            // closes the panel itself once it has.
            const bool deleteOnClose = panel.testAttribute(Qt::WA_DeleteOnClose);
            panel.setAttribute(Qt::WA_DeleteOnClose, false);
            const QPointer<Panel> alive(&panel);
            panel.exec();
            if (alive) alive->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        }
    }

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

extern template class PanelWindow<QWidget>;
extern template class PanelWindow<QDialog>;
