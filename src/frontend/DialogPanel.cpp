#include "frontend/DialogPanel.h"

#include "app/MenuBar1.h"

#include <QCloseEvent>

DialogPanel::DialogPanel(QWidget* owner, const QString& name, QSize size, std::function<bool(QPoint)> inBand)
    : PanelWindow(owner, Qt::Dialog, std::move(inBand)) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
    MenuBar1::setMenuBarVisible(this, false);
}

void DialogPanel::closeEvent(QCloseEvent* event) {
    // QDialog would ask reject(), which does nothing here, and then refuse.
    event->accept();
}
