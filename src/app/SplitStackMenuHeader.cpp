#include "app/SplitStackMenuHeader.h"

#include "app/MenuBar1.h"

#include <QAction>
#include <QKeySequence>

namespace {
const QString itemName = QStringLiteral("SplitOption");
}

int SplitStackMenuHeader::numItems(const MenuBar1& menus) { return menus.arrayCount(itemName); }

void SplitStackMenuHeader::configure(MenuBar1& menus, int count, int numSelected) {
    // Grow: the items made now keep their captions and shortcuts for good.
    for (int n = numItems(menus) + 1; n <= count; ++n) {
        QAction* a = menus.addArrayElement(itemName);
        if (!a) break;
        a->setText(QStringLiteral("Select %1").arg(n));
        a->setShortcut(n < 10 ? QKeySequence(qtShortcut(QStringLiteral("Cmd+%1").arg(n))) : QKeySequence());
    }
    for (int k = 0; k < numItems(menus); ++k) {
        QAction* a = menus.item(itemName, k);
        a->setVisible(k < count);
        a->setCheckable(true);
        a->setChecked(numSelected == k + 1);
    }
}
