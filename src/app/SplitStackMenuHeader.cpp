#include "app/SplitStackMenuHeader.h"

#include "app/MenuBar1.h"

#include <QAction>
#include <QKeySequence>

namespace {
const QString itemName = QStringLiteral("SplitOption");
}

int SplitStackMenuHeader::numItems(const MenuBar1& menus) { return menus.arrayCount(itemName); }

void SplitStackMenuHeader::configure(MenuBar1& menus, int count, int numSelected) {
    while (numItems(menus) < count && menus.addArrayElement(itemName)) {}
    // Every fit writes each item whole, so none shows what it held before
    // or what it was made with.
    for (int k = 0; k < numItems(menus); ++k) {
        QAction* a = menus.item(itemName, k);
        const int n = k + 1;
        a->setText(QStringLiteral("Select %1").arg(n));
        a->setShortcut(n < 10 ? QKeySequence(qtShortcut(QStringLiteral("Cmd+%1").arg(n))) : QKeySequence());
        a->setVisible(k < count);
        a->setCheckable(true);
        a->setChecked(numSelected == n);
    }
}
